/*
 * Makes the column report available to scripts and builds its default header, date, title and
 * footer lines. Class() builds one ClassInfo on first use: it maps each xbase member name to a
 * field, and each method name to a lambda that reads loose arguments, fills in defaults and
 * forwards to the C++ method. New resets the titles and puts a company-name block into aHeader.
 * Create then turns aHeader and aTitle into line objects, so New's header reaches the lines only
 * when Create runs after it.
 */
#include "reports/treport.h"

#include "helpers/vappdata.h"
#include "helpers/vtoolsdate.h"
#include "platform/kit/report/report_fields.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/registry.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "reports/trptline.h"

namespace {

using xbase::Value;

// An unchecked static_cast: every method below is bound through ClassBuilder<TReport>, so the
// object it receives is a TReport or derived from one.
TReport& ReportOf(xbase::Object& self) { return static_cast<TReport&>(self); }

// A missing or non-numeric argument gives the fallback, so StartGroup("x") groups by 1; a number
// goes through kit::ClampedInt.
int IntArg(std::span<const Value> args, size_t index, int fallback) {
  return index < args.size() && args[index].is_number() ? kit::ClampedInt(args[index].number()) : fallback;
}
// Only a logical counts: nil or a number gives the fallback, so EndPage() passes false.
bool BoolArg(std::span<const Value> args, size_t index, bool fallback) {
  return index < args.size() && args[index].is_logical() ? args[index].logical() : fallback;
}

// The working date as "dd-mmm-yyyy", a blank and the time of day.
std::string DateLineText() {
  // The setting may be a date or a block that answers one; the block is called with no arguments.
  Value working = OptionalSetting("bFechadeTrabajo");
  if (working.is_block()) working = working.block().Call({});
  const xbase::Timestamp now = xbase::Now();
  // A non-date or empty working date falls back to today, taken from the same timestamp as the
  // clock below.
  if (!working.is_date() || working.date().empty()) working = Value::FromDate(xbase::TimestampDate(now));
  const std::string stamp = xbase::TimestampToKey(now);  // yyyymmddhhmmssfff
  // Characters 8–9 of the key are the hour, 10–11 the minutes and 12–13 the seconds; the
  // milliseconds are dropped.
  return VDTOSTR(working, "dd-mmm-yyyy") + " " + stamp.substr(8, 2) + ":" + stamp.substr(10, 2) + ":" +
         stamp.substr(12, 2);
}

// The block ignores its arguments and calls text each time it is evaluated, so the date, time and
// page number are computed at print time, not when the line is made.
Value TextBlock(std::function<std::string()> text) {
  return Value::FromBlock(xbase::MakeNativeBlock([text = std::move(text)](std::span<const Value>) {
    return Value::Text(text());
  }));
}

}  // namespace

// The arrays start empty, so scripts can append to them before New or Create.
TReport::TReport(std::shared_ptr<const xbase::ClassInfo> info) : XReport(std::move(info)) {
  aHeader = Value::NewArray();
  aTitle = Value::NewArray();
  aSummary = Value::NewArray();
}

TReport::~TReport() = default;

const char* TReport::NoRoomText() {
  return "El reporte no cabe en la hoja: los encabezados no dejan espacio para los datos.";
}

// Overrides make the base class's columns and groups TRptColumn and TRptGroup, which the
// static_casts in Groups and BlockColumns rely on.
std::shared_ptr<kit::XRptColumn> TReport::NewColumn() { return std::make_shared<TRptColumn>(); }
std::shared_ptr<kit::XRptGroup> TReport::NewGroup() { return std::make_shared<TRptGroup>(); }

std::shared_ptr<const xbase::ClassInfo> TReport::Class() {
  // A function-local static: it is built once, with initialisation that C++ makes thread-safe, and
  // all reports share it.
  static const auto info = [] {
    xbase::ClassBuilder<TReport> b("TREPORT", XReport::Class());
    kit::BoolField(b, "lAutoLand", &TReport::lAutoLand);
    kit::BoolField(b, "lAdjust", &TReport::lAdjust);
    kit::ValueField(b, "aHeader", &TReport::aHeader, xbase::MemberType::kArray);
    kit::ValueField(b, "aTitle", &TReport::aTitle, xbase::MemberType::kArray);
    kit::ValueField(b, "aSummary", &TReport::aSummary, xbase::MemberType::kArray);
    kit::IntField(b, "nFontSummary", &TReport::nFontSummary);
    kit::BoolField(b, "lPrintSummaryGroup", &TReport::lPrintSummaryGroup);
    kit::BoolField(b, "lPrintingSummary", &TReport::lPrintingSummary);
    kit::ValueField(b, "oDateHeader", &TReport::oDateHeader);
    kit::ValueField(b, "aPages", &TReport::aPages);
    kit::IntField(b, "nCurrBlock", &TReport::nCurrBlock);
    kit::BoolField(b, "lDoubleSpace", &TReport::lDoubleSpace);
    kit::BoolField(b, "lBlankWhenZero", &TReport::lBlankWhenZero);
    // The three events are only declared here; scripts assign their handlers.
    for (const char* event : {"OnChangeBlock", "OnPreInit", "OnBeforeEnd"}) kit::EventField(b, event);
    b.Method("New", [](xbase::Object& self, std::span<const Value> args) {
      // With no argument, nil is passed and the current oParent is kept. Returning self allows
      // TReport():New():Create().
      ReportOf(self).New(args.empty() ? Value() : args[0]);
      return Value::FromObject(self.shared_from_this());
    });
    b.Method("Create", [](xbase::Object& self, std::span<const Value>) {
      ReportOf(self).Create();
      return Value::FromObject(self.shared_from_this());
    });
    b.Method("Run", [](xbase::Object& self, std::span<const Value>) { return Value::Logical(ReportOf(self).Run()); });
    b.Method("ToExcel", [](xbase::Object& self, std::span<const Value> args) {
      // A non-text file argument becomes empty, which makes ToExcel show the workbook instead of
      // saving it.
      const std::string file = !args.empty() && args[0].is_text() ? args[0].text() : std::string();
      return Value::Logical(ReportOf(self).ToExcel(file, BoolArg(args, 1, true)));
    });
    b.Method("StartPage", [](xbase::Object& self, std::span<const Value>) {
      ReportOf(self).StartPage();
      return Value();
    });
    b.Method("PrintTitles", [](xbase::Object& self, std::span<const Value>) {
      ReportOf(self).PrintTitles();
      return Value();
    });
    b.Method("PrintTotals", [](xbase::Object& self, std::span<const Value>) {
      ReportOf(self).PrintTotals();
      return Value();
    });
    b.Method("EndPage", [](xbase::Object& self, std::span<const Value> args) {
      return Value::Logical(ReportOf(self).EndPage(BoolArg(args, 0, false)));
    });
    b.Method("EndLine", [](xbase::Object& self, std::span<const Value> args) {
      // The default height is nLineHeight, read at call time.
      return Value::Integer(ReportOf(self).EndLine(IntArg(args, 0, ReportOf(self).nLineHeight), BoolArg(args, 1, false)));
    });
    b.Method("Adjust", [](xbase::Object& self, std::span<const Value>) {
      ReportOf(self).Adjust();
      return Value();
    });
    b.Method("PrintHorzLine", [](xbase::Object& self, std::span<const Value> args) {
      ReportOf(self).PrintHorzLine(IntArg(args, 0, 0), BoolArg(args, 1, false), BoolArg(args, 2, true));
      return Value();
    });
    b.Method("StartGroup", [](xbase::Object& self, std::span<const Value> args) {
      ReportOf(self).StartGroup(IntArg(args, 0, 1));
      return Value();
    });
    b.Method("EndGroup", [](xbase::Object& self, std::span<const Value> args) {
      ReportOf(self).EndGroup(IntArg(args, 0, 1));
      return Value();
    });
    b.Method("MaxDataHeight", [](xbase::Object& self, std::span<const Value> args) {
      return Value::Integer(ReportOf(self).MaxDataHeight(BoolArg(args, 0, false)));
    });
    b.Method("MaxTitleHeight", [](xbase::Object& self, std::span<const Value> args) {
      return Value::Integer(ReportOf(self).MaxTitleHeight(BoolArg(args, 0, false)));
    });
    // Answers a pointer to out, or nullptr, so a missing header or footer stays distinct from an
    // empty text. out must outlive the call, hence the locals in each lambda.
    auto text_arg = [](std::span<const Value> args, size_t index, std::string& out) -> const std::string* {
      if (index >= args.size() || !args[index].is_text()) return nullptr;
      out = args[index].text();
      return &out;
    };
    b.Method("AddSummary", [text_arg](xbase::Object& self, std::span<const Value> args) {
      std::string header, footer;
      ReportOf(self).AddSummary(text_arg(args, 0, header), text_arg(args, 1, footer), IntArg(args, 2, 0));
      return Value();
    });
    b.Method("HFSummary", [text_arg](xbase::Object& self, std::span<const Value> args) {
      std::string header, footer;
      ReportOf(self).HFSummary(text_arg(args, 0, header), text_arg(args, 1, footer), IntArg(args, 2, 0));
      return Value();
    });
    b.Method("PrintSummaryGroup", [](xbase::Object& self, std::span<const Value>) {
      ReportOf(self).PrintSummaryGroup();
      return Value();
    });
    return b.Build();
  }();
  return info;
}

void TReport::New(const Value& parent) {
  // A nil parent leaves the current one in place.
  if (!parent.is_nil()) oParent = parent;
  aTitle = Value::NewArray();
  aHeader = Value::NewArray();
  aHeader.array().push_back(TextBlock([] {
    // The setting is read whenever the block runs, so a company name changed after New still
    // shows.
    const Value name = OptionalSetting("EMPRESA_Nombre");
    return std::string(xbase::TrimBlanks(name.is_text() ? name.text() : std::string()));
  }));
}

void TReport::Create() {
  // shared_from_this needs the report to be owned by a shared_ptr, as the registered TREPORT
  // function makes it.
  auto self = std::static_pointer_cast<kit::XReport>(shared_from_this());
  auto make_line = [&](const Value& lines, const Value& alignment, const std::string& kind, int font) {
    auto line = std::make_shared<TRptLine>();
    line->Create(self, lines, alignment, kind, font);
    return line;
  };
  Value date_lines = Value::NewArray();
  date_lines.array().push_back(TextBlock(DateLineText));
  auto date_line = make_line(date_lines, Value::Integer(2), "h", 1);
  date_line->lSkipLine = false;
  oDateHeader = Value::FromObject(date_line);
  oHeader = Value::FromObject(make_line(aHeader, Value::Integer(6), "h", 1));
  oTitle = Value::FromObject(make_line(aTitle, Value::Integer(0), "t", 2));
  // lToExcel is looked up as a dynamic member; if it is absent or not logical, the report is
  // treated as going to print.
  const bool to_excel = HasMember("lToExcel") && Get("lToExcel").is_logical() && Get("lToExcel").logical();
  if (!to_excel) {
    // The footer block holds only a weak pointer, because the report owns the line through oFooter
    // and a strong capture would make a cycle. Once the report is gone, the page shows as 0.
    std::weak_ptr<kit::XReport> weak = self;
    Value footer_lines = Value::NewArray();
    footer_lines.array().push_back(TextBlock([weak] {
      auto report = weak.lock();
      return std::string("P\xE1g.: ") + std::to_string(report != nullptr ? report->nPage : 0);
    }));
    auto footer = make_line(footer_lines, Value::Integer(6), "f", 1);
    // Kept so that ExportSheet can recognise this page-number footer and leave it out, while a
    // footer a script assigns later is still exported.
    page_footer_ = footer;
    oFooter = Value::FromObject(footer);
  } else {
    oFooter = Value();
  }
}

// A non-object or an object of another class gives nullptr, which callers such as PutLines treat
// as no line.
TRptLine* TReport::Line(const Value& line) const {
  return line.is_object() ? dynamic_cast<TRptLine*>(&line.object()) : nullptr;
}

std::vector<TRptGroup*> TReport::Groups() const {
  std::vector<TRptGroup*> groups;
  for (kit::XRptGroup* group : run_groups_) groups.push_back(static_cast<TRptGroup*>(group));
  return groups;
}

std::vector<TRptColumn*> TReport::BlockColumns() const {
  std::vector<TRptColumn*> block;
  // Block bounds are 1-based and inclusive, capped at the column count. Example: block 3..5 with 4
  // columns yields run_columns_[2] and [3].
  for (int index = block_first_; index <= block_last_ && index <= int(run_columns_.size()); ++index) {
    block.push_back(static_cast<TRptColumn*>(run_columns_[size_t(index - 1)]));
  }
  return block;
}

// The argument is ignored; the function answers nothing.
void REPORTHEADER(const xbase::Value& bHeader) { (void)bHeader; }

void RegisterColumnReport() {
  using xbase::Safety;
  // kFullOnly registers these in the full registry only.
  xbase::RegisterFunction("REPORTHEADER", 1, Safety::kFullOnly, [](xbase::Call& call) {
    REPORTHEADER(call.arg(0));
    call.result() = Value();
  });
  // The classes by name: TReport():New(oParent), TRptColumn():Create(oReport), ...
  xbase::RegisterFunction("TREPORT", 0, Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<TReport>()); });
  // Each call makes a new object with its class's default ClassInfo; scripts then call Create or
  // New on it.
  xbase::RegisterFunction("TRPTCOLUMN", 0, Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<TRptColumn>()); });
  xbase::RegisterFunction("TRPTGROUP", 0, Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<TRptGroup>()); });
  xbase::RegisterFunction("TRPTLINE", 0, Safety::kFullOnly,
                          [](xbase::Call& call) { call.result() = Value::FromObject(std::make_shared<TRptLine>()); });
}
