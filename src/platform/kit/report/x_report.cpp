/*
 * Registers the XReport class with xbase: its members, events and script methods, each method a
 * thin wrapper over the C++ operation of the same name. Rows come from three blocks the report
 * holds: bWhile says whether rows remain, bFor filters a row and bSkip steps. Assigning oDataset
 * replaces bWhile and bSkip with native blocks that send Eof and Skip to that object. StartLine is
 * the per-line step of a run: it ends the page through the subclass's EndPage, raises OnStartLine
 * and bands odd lines on the surface. AddColumn and AddGroup append to aColumns and aGroups,
 * columns() and groups() read them back as typed pointers, and End drops these lists together with
 * the blocks, surface and progress.
 */
#include "platform/kit/report/x_report.h"

#include <algorithm>

#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_printer.h"
#include "platform/kit/report/report_fields.h"
#include "platform/kit/report/x_rpt_parts.h"
#include "platform/xbase/convert.h"

namespace kit {

namespace {

using xbase::MemberType;
using xbase::Value;

// Downcasts without a check: the methods registered below use it on the object they are sent to,
// taken to be an XReport.
XReport& ReportOf(xbase::Object& self) { return static_cast<XReport&>(self); }

// A missing or non-numeric argument gives `fallback`, and ClampedInt turns the number into an int;
// so Skip() with no arguments steps 1 row.
int IntArg(std::span<const Value> args, size_t index, int fallback) {
  return index < args.size() && args[index].is_number() ? ClampedInt(args[index].number()) : fallback;
}

// Only a logical .T. counts: nil, numbers and texts are false, so a block answering anything else
// ends bWhile or rejects the row in bFor.
bool IsTrue(const Value& value) { return value.is_logical() && value.logical(); }

// bWhile and bSkip over a dataset object, held weakly: the report does not keep it open.
void BindDataset(XReport& report, const Value& dataset) {
  // The value is stored as given; a non-object leaves the previous bWhile and bSkip in place.
  report.oDataset = dataset;
  if (!dataset.is_object()) return;
  // Once the object is released lock() fails: bWhile then answers .F., ending the rows, and bSkip
  // does nothing.
  std::weak_ptr<xbase::Object> weak = dataset.object_ref();
  report.bWhile = Value::FromBlock(xbase::MakeNativeBlock([weak](std::span<const Value>) {
    auto object = weak.lock();
    // Rows continue while Eof is not a logical .T., so an Eof reply of nil or a number keeps them
    // coming.
    return Value::Logical(object != nullptr && !IsTrue(object->Send("Eof", {})));
  }));
  report.bSkip = Value::FromBlock(xbase::MakeNativeBlock([weak](std::span<const Value> args) {
    auto object = weak.lock();
    if (object == nullptr) return Value();
    // Skip calls the block as bSkip(report, count), so the count is args[1]; without a numeric one
    // the dataset steps 1 row.
    const Value count = args.size() > 1 && args[1].is_number() ? args[1] : Value::Integer(1);
    object->Send("Skip", std::span<const Value>(&count, 1));
    return Value();
  }));
}

}  // namespace

// Starts the three lists as empty arrays, so AddColumn, columns() and the properties find arrays
// from the outset.
XReport::XReport(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {
  aGroups = Value::NewArray();
  aColumns = Value::NewArray();
  aFonts = Value::NewArray();
}

XReport::~XReport() = default;

std::shared_ptr<const xbase::ClassInfo> XReport::Class() {
  // Built once on the first call and shared by every XReport.
  static const auto info = [] {
    xbase::ClassBuilder<XReport> b("XREPORT", XComponent::Class());
    ValueField(b, "oParent", &XReport::oParent);
    // An unset oDevice reads as the global Printer object without storing it, so each read asks
    // Printer() again.
    b.Property("oDevice", MemberType::kAny, std::function<Value(const XReport&)>([](const XReport& self) {
                 return self.oDevice.is_nil() ? Value::FromObject(Printer()) : self.oDevice;
               }),
               std::function<void(XReport&, const Value&)>([](XReport& self, const Value& v) { self.oDevice = v; }));
    ValueField(b, "oHeader", &XReport::oHeader);
    ValueField(b, "oTitle", &XReport::oTitle);
    ValueField(b, "oFooter", &XReport::oFooter);
    ValueField(b, "oPen", &XReport::oPen);
    // Writing oDataset goes through BindDataset, so assigning a dataset also rewires bWhile and
    // bSkip.
    b.Property("oDataset", MemberType::kAny,
               std::function<Value(const XReport&)>([](const XReport& self) { return self.oDataset; }),
               std::function<void(XReport&, const Value&)>([](XReport& self, const Value& v) { BindDataset(self, v); }));
    ValueField(b, "aGroups", &XReport::aGroups, MemberType::kArray);
    ValueField(b, "aColumns", &XReport::aColumns, MemberType::kArray);
    ValueField(b, "aFonts", &XReport::aFonts, MemberType::kArray);
    ValueField(b, "bFor", &XReport::bFor);
    ValueField(b, "bWhile", &XReport::bWhile);
    ValueField(b, "bSkip", &XReport::bSkip);
    TextField(b, "cJobName", &XReport::cJobName);
    TextField(b, "cPageTotal", &XReport::cPageTotal);
    TextField(b, "cGrandTotal", &XReport::cGrandTotal);
    IntField(b, "nTitleUpLine", &XReport::nTitleUpLine);
    IntField(b, "nTitleDnLine", &XReport::nTitleDnLine);
    IntField(b, "nTotalLine", &XReport::nTotalLine);
    IntField(b, "nGroupLine", &XReport::nGroupLine);
    IntField(b, "nGridStyle", &XReport::nGridStyle);
    IntField(b, "nTopMargin", &XReport::nTopMargin);
    IntField(b, "nBottomMargin", &XReport::nBottomMargin);
    IntField(b, "nLeftMargin", &XReport::nLeftMargin);
    IntField(b, "nPage", &XReport::nPage);
    // A property of its own because the field is a double, not an int like the IntField members.
    b.Property("nClrLined", MemberType::kNumber,
               std::function<Value(const XReport&)>([](const XReport& self) { return Value::Number(self.nClrLined); }),
               std::function<void(XReport&, const Value&)>([](XReport& self, const Value& v) { self.nClrLined = v.number(); }));
    BoolField(b, "lSummary", &XReport::lSummary);
    BoolField(b, "lPreview", &XReport::lPreview);
    // Setting lPreviewModal to .T. also sets lPreview; setting it .F. leaves lPreview as it was.
    b.Property("lPreviewModal", MemberType::kLogical,
               std::function<Value(const XReport&)>([](const XReport& self) { return Value::Logical(self.lPreviewModal); }),
               std::function<void(XReport&, const Value&)>([](XReport& self, const Value& v) {
                 self.lPreviewModal = v.logical();
                 if (self.lPreviewModal) self.lPreview = true;
               }));
    BoolField(b, "lPageTotal", &XReport::lPageTotal);
    BoolField(b, "lTotal", &XReport::lTotal);
    BoolField(b, "lCancel", &XReport::lCancel);
    BoolField(b, "lXlsNumeric", &XReport::lXlsNumeric);
    IntField(b, "nCounter", &XReport::nCounter);
    IntField(b, "nSeparator", &XReport::nSeparator);
    IntField(b, "nLineHeight", &XReport::nLineHeight);
    // Script names differ from field names here: nRow is row_, the current y, and the row and
    // column bounds below map to the underscored layout fields.
    IntField(b, "nRow", &XReport::row_);
    IntField(b, "nWidth", &XReport::nWidth);
    IntField(b, "nGenPage", &XReport::nGenPage);
    ValueField(b, "oForm", &XReport::oForm);
    ValueField(b, "oLblPage", &XReport::oLblPage);
    IntField(b, "nTopRow", &XReport::top_row_);
    IntField(b, "nBottomRow", &XReport::bottom_row_);
    IntField(b, "nTopDataRow", &XReport::top_data_row_);
    IntField(b, "nBottomDataRow", &XReport::bottom_data_row_);
    IntField(b, "nTopTitleRow", &XReport::top_title_row_);
    IntField(b, "nBottomTitleRow", &XReport::bottom_title_row_);
    IntField(b, "nLeftCol", &XReport::left_col_);
    IntField(b, "nRightCol", &XReport::right_col_);
    IntField(b, "nPageLine", &XReport::nPageLine);
    BoolField(b, "lFirstRow", &XReport::lFirstRow);
    BoolField(b, "lOrientChg", &XReport::lOrientChg);
    BoolField(b, "lXlsReport", &XReport::lXlsReport);
    // Each event is registered by name; StartLine, for one, raises OnStartLine only when
    // IsEventAssigned.
    for (const char* event : {"OnInit", "OnEnd", "OnPostEnd", "OnStartLine", "OnEndLine", "OnStartPage", "OnEndPage",
                              "OnPostPage", "OnStartGroup", "OnEndGroup", "OnPostGroup", "OnPreChange", "OnChange",
                              "OnChanged"}) {
      EventField(b, event);
    }
    // An argument that is not an XRptColumn casts to null, so AddColumn makes a new column instead
    // of failing.
    b.Method("AddColumn", [](xbase::Object& self, std::span<const Value> args) {
      std::shared_ptr<XRptColumn> given;
      if (!args.empty() && args[0].is_object()) given = std::dynamic_pointer_cast<XRptColumn>(args[0].object_ref());
      return Value::FromObject(ReportOf(self).AddColumn(given));
    });
    b.Method("AddGroup", [](xbase::Object& self, std::span<const Value> args) {
      std::shared_ptr<XRptGroup> given;
      if (!args.empty() && args[0].is_object()) given = std::dynamic_pointer_cast<XRptGroup>(args[0].object_ref());
      return Value::FromObject(ReportOf(self).AddGroup(given));
    });
    b.Method("Skip", [](xbase::Object& self, std::span<const Value> args) {
      ReportOf(self).Skip(IntArg(args, 0, 1));
      return Value();
    });
    b.Method("Finished", [](xbase::Object& self, std::span<const Value>) { return Value::Logical(ReportOf(self).Finished()); });
    b.Method("NeedNewPage", [](xbase::Object& self, std::span<const Value> args) {
      return Value::Logical(ReportOf(self).NeedNewPage(IntArg(args, 0, 0)));
    });
    b.Method("StartLine", [](xbase::Object& self, std::span<const Value> args) {
      // The height defaults to nLineHeight; lForced counts only when it is a logical .T.
      ReportOf(self).StartLine(IntArg(args, 0, ReportOf(self).nLineHeight), args.size() > 1 && IsTrue(args[1]));
      return Value();
    });
    b.Method("MaxDataLines", [](xbase::Object& self, std::span<const Value>) { return Value::Integer(ReportOf(self).MaxDataLines()); });
    b.Method("MaxTitleLines", [](xbase::Object& self, std::span<const Value>) { return Value::Integer(ReportOf(self).MaxTitleLines()); });
    b.Method("End", [](xbase::Object& self, std::span<const Value>) {
      ReportOf(self).End();
      return Value();
    });
    return b.Build();
  }();
  return info;
}

// NewColumn is the subclass's factory. The column gets a back reference to this report, so the
// report must already be held by a std::shared_ptr for shared_from_this to work.
std::shared_ptr<XRptColumn> XReport::AddColumn(std::shared_ptr<XRptColumn> column) {
  if (column == nullptr) column = NewColumn();
  column->SetReport(std::static_pointer_cast<XReport>(shared_from_this()));
  // If a script assigned aColumns a non-array, it is replaced by a fresh array that then holds
  // only this column.
  if (!aColumns.is_array()) aColumns = Value::NewArray();
  aColumns.array().push_back(Value::FromObject(column));
  return column;
}

std::shared_ptr<XRptGroup> XReport::AddGroup(std::shared_ptr<XRptGroup> group) {
  if (group == nullptr) group = NewGroup();
  group->SetReport(std::static_pointer_cast<XReport>(shared_from_this()));
  if (!aGroups.is_array()) aGroups = Value::NewArray();
  aGroups.array().push_back(Value::FromObject(group));
  return group;
}

// Skips entries that are not objects or not XRptColumn, so a script-filled aColumns yields only
// real columns, in array order.
std::vector<XRptColumn*> XReport::columns() const {
  std::vector<XRptColumn*> found;
  if (!aColumns.is_array()) return found;
  for (const Value& item : aColumns.array()) {
    if (!item.is_object()) continue;
    if (auto* column = dynamic_cast<XRptColumn*>(&item.object())) found.push_back(column);
  }
  return found;
}

// The same filter as columns(), over aGroups.
std::vector<XRptGroup*> XReport::groups() const {
  std::vector<XRptGroup*> found;
  if (!aGroups.is_array()) return found;
  for (const Value& item : aGroups.array()) {
    if (!item.is_object()) continue;
    if (auto* group = dynamic_cast<XRptGroup*>(&item.object())) found.push_back(group);
  }
  return found;
}

void XReport::Skip(int count) { Skip(count, SelfValue()); }

void XReport::Skip(int count, const Value& self) {
  // Without a bSkip block stepping does nothing, so the rows never advance.
  if (!bSkip.is_block()) return;
  const Value args[] = {self, Value::Integer(count)};
  bSkip.block().Call(args);
}

bool XReport::WhileHolds() { return WhileHolds(SelfValue()); }

bool XReport::WhileHolds(const Value& self) {
  // No bWhile block means no rows: WhileHolds answers false, and Finished true.
  if (!bWhile.is_block()) return false;
  return IsTrue(bWhile.block().Call(std::span<const Value>(&self, 1)));
}

bool XReport::ForHolds() { return ForHolds(SelfValue()); }

bool XReport::ForHolds(const Value& self) {
  // No bFor block accepts every row; a block must answer a logical .T. to keep one.
  if (!bFor.is_block()) return true;
  return IsTrue(bFor.block().Call(std::span<const Value>(&self, 1)));
}

// lCancel is tested first, so a cancelled run does not evaluate bWhile again.
bool XReport::Finished() { return lCancel || !WhileHolds(); }

void XReport::StartLine(int height, bool forced) {
  // Reentry guard: an OnStartLine handler or EndPage that calls StartLine again returns at once;
  // with lXlsReport set nothing is done at all.
  if (starting_line_ || lXlsReport) return;
  starting_line_ = true;
  // The guard's destructor clears starting_line_ on every exit, an exception out of EndPage or the
  // handler included.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{starting_line_};
  // A page that holds no line yet never ends: a line taller than the page prints clipped on it.
  if (!lFirstRow && (forced || row_ + height >= bottom_row_)) EndPage();
  if (IsEventAssigned("OnStartLine")) {
    const Value args[] = {Value::Integer(height)};
    RaiseEvent("OnStartLine", args);
  }
  // Bands only odd-numbered lines of the page, and only when nClrLined differs from its default
  // 16777215, lSummary is off and a surface is set.
  if (!lSummary && nClrLined != 16777215 && nPageLine % 2 == 1 && surface_ != nullptr) {
    // With a grid style above 1 the band reaches half the separator past the outer columns, e.g.
    // nSeparator 20 widens it 10 pixels on each side; the bottom corner is row_ + height - 1 so
    // the band stays inside the line.
    const int widen = nGridStyle > 1 ? nSeparator / 2 : 0;
    surface_->Band(QRect(QPoint(left_col_ - widen, row_), QPoint(right_col_ + widen, row_ + height - 1)), nClrLined);
  }
}

// 0 with no columns; otherwise the largest data_lines of any column.
int XReport::MaxDataLines() const {
  int lines = 0;
  for (XRptColumn* column : columns()) lines = std::max(lines, column->data_lines());
  return lines;
}

int XReport::MaxTitleLines() const {
  int lines = 0;
  for (XRptColumn* column : columns()) lines = std::max(lines, column->title_lines());
  return lines;
}

// Clears lists and blocks but not the layout numbers; the surface and progress go too, so
// SetSurface and SetProgress must be called again for another run to use given ones.
void XReport::End() {
  aColumns = Value::NewArray();
  aGroups = Value::NewArray();
  aFonts = Value::NewArray();
  oHeader = oTitle = oFooter = oDataset = Value();
  bFor = bWhile = bSkip = Value();
  surface_.reset();
  progress_.reset();
}

}  // namespace kit
