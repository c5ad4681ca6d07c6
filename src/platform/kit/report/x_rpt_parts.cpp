/*
 * Registers the xbase classes of a report's parts, columns, groups and lines, and implements group
 * break detection and group footers. Each part holds a weak link to its report, exposed as
 * oReport, and reaches the report's groups, columns, fonts, layout and surface through it. A
 * group's key is made of the texts of the bGroup values of every group listed up to and including
 * itself, so a change in an earlier group also breaks the later ones. Reset records the current
 * key parts and clears the totals, and Check later compares the live keys with those recorded
 * parts.
 */
#include "platform/kit/report/x_rpt_parts.h"

#include <algorithm>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/report/report_fields.h"
#include "platform/kit/report/report_surface.h"
#include "platform/kit/report/x_report.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"

namespace kit {

namespace {

using xbase::MemberType;
using xbase::Value;

// Weak so a part does not keep its report alive; nil or an object that is not an XReport clears
// the link, and a released report reads as nil.
template <class T, class Owner>
void ReportField(xbase::ClassBuilder<T>& b, std::weak_ptr<XReport> Owner::*field) {
  b.Property("oReport", MemberType::kAny, std::function<Value(const T&)>([field](const T& self) {
               auto report = (self.*field).lock();
               return report != nullptr ? Value::FromObject(report) : Value();
             }),
             std::function<void(T&, const Value&)>([field](T& self, const Value& v) {
               self.*field = v.is_object() ? std::dynamic_pointer_cast<XReport>(v.object_ref()) : nullptr;
             }));
}

template <class T>
void ColorField(xbase::ClassBuilder<T>& b, std::string_view name, double T::*field) {
  b.Property(name, MemberType::kNumber,
             std::function<Value(const T&)>([field](const T& self) { return Value::Number(self.*field); }),
             std::function<void(T&, const Value&)>([field](T& self, const Value& v) { self.*field = v.number(); }));
}

// Assigning clears the total and adds the value only when it is a number, so assigning nil or text
// leaves an empty total.
void TotalField(xbase::ClassBuilder<XRptColumn>& b, std::string_view name, ExactTotal XRptColumn::*field) {
  b.Property(name, MemberType::kAny,
             std::function<Value(const XRptColumn&)>([field](const XRptColumn& self) { return (self.*field).ToValue(); }),
             std::function<void(XRptColumn&, const Value&)>([field](XRptColumn& self, const Value& v) {
               (self.*field).Clear();
               if (v.is_number()) (self.*field).Add(v);
             }));
}

// Builds a fresh array on each read; aRow and aWidth have no setter, so scripts cannot change the
// line's vectors through them.
Value IntArray(const std::vector<int>& numbers) {
  Value array = Value::NewArray();
  for (int number : numbers) array.array().push_back(Value::Integer(number));
  return array;
}

}  // namespace

// A block is called with `self`; any other value, nil included, is answered as it is, so bFooter
// may hold plain text.
Value EvalWith(const Value& callable, const Value& self) {
  if (!callable.is_block()) return callable;
  return callable.block().Call(std::span<const Value>(&self, 1));
}

// Nil gives empty text, text itself, and any other value the form xbase::TextForm makes, as for a
// numeric group key.
std::string ReportText(const Value& value) {
  if (value.is_nil()) return {};
  if (value.is_text()) return value.text();
  return xbase::TextForm(value);
}

XRptColumn::XRptColumn(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {
  aData = xbase::Value::NewArray();
  aTitle = xbase::Value::NewArray();
  aPicture = xbase::Value::NewArray();
}

std::shared_ptr<const xbase::ClassInfo> XRptColumn::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XRptColumn> b("XRPTCOLUMN", XComponent::Class());
    ReportField(b, &XRptColumn::report_);
    ValueField(b, "aData", &XRptColumn::aData, MemberType::kArray);
    ValueField(b, "aTitle", &XRptColumn::aTitle, MemberType::kArray);
    ValueField(b, "aPicture", &XRptColumn::aPicture, MemberType::kArray);
    IntField(b, "nAlignment", &XRptColumn::nAlignment);
    IntField(b, "nDataFont", &XRptColumn::nDataFont);
    IntField(b, "nTitleFont", &XRptColumn::nTitleFont);
    IntField(b, "nTotalFont", &XRptColumn::nTotalFont);
    ColorField(b, "nClrText", &XRptColumn::nClrText);
    IntField(b, "nCharSize", &XRptColumn::nCharSize);
    ColorField(b, "nClrPane", &XRptColumn::nClrPane);
    ColorField(b, "nTitleClrPane", &XRptColumn::nTitleClrPane);
    ColorField(b, "nTitleClrText", &XRptColumn::nTitleClrText);
    TextField(b, "cTotalPict", &XRptColumn::cTotalPict);
    BoolField(b, "lTotal", &XRptColumn::lTotal);
    TotalField(b, "nTotal", &XRptColumn::nTotal);
    IntField(b, "nWidth", &XRptColumn::nWidth);
    IntField(b, "nDataHeight", &XRptColumn::nDataHeight);
    IntField(b, "nTitleHeight", &XRptColumn::nTitleHeight);
    TotalField(b, "Value", &XRptColumn::Value);
    IntField(b, "nCol", &XRptColumn::nCol);
    IntField(b, "nOrder", &XRptColumn::nOrder);
    IntField(b, "nCurLine", &XRptColumn::nCurLine);
    for (const char* event : {"OnPrintData", "OnPrintTitle", "OnPrintTotal", "OnAddToTotal"}) EventField(b, event);
    return b.Build();
  }();
  return info;
}

XRptGroup::XRptGroup(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {
  // An empty bGroup adds an empty part to every key, so such a group breaks only when an earlier
  // group's key changes; the footer caption starts as the text Total.
  bGroup = Value::Text("");
  bHeader = Value::Text("");
  bFooter = Value::Text("Total");
}

std::shared_ptr<const xbase::ClassInfo> XRptGroup::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XRptGroup> b("XRPTGROUP", XComponent::Class());
    ReportField(b, &XRptGroup::report_);
    ValueField(b, "bGroup", &XRptGroup::bGroup);
    ValueField(b, "bHeader", &XRptGroup::bHeader);
    ValueField(b, "bFooter", &XRptGroup::bFooter);
    IntField(b, "nFont", &XRptGroup::nFont);
    ColorField(b, "nClrText", &XRptGroup::nClrText);
    BoolField(b, "lEject", &XRptGroup::lEject);
    IntField(b, "nCounter", &XRptGroup::nCounter);
    // Reading builds a fresh array of the totals' values; writing rebuilds the vector with one
    // total per item, numbers added and other items left empty.
    b.Property("aTotal", MemberType::kAny, std::function<Value(const XRptGroup&)>([](const XRptGroup& self) {
                 Value array = Value::NewArray();
                 for (const ExactTotal& total : self.aTotal) array.array().push_back(total.ToValue());
                 return array;
               }),
               std::function<void(XRptGroup&, const Value&)>([](XRptGroup& self, const Value& v) {
                 self.aTotal.clear();
                 if (!v.is_array()) return;
                 for (const Value& item : v.array()) {
                   self.aTotal.emplace_back();
                   if (item.is_number()) self.aTotal.back().Add(item);
                 }
               }));
    TextField(b, "cValue", &XRptGroup::cValue);
    TextField(b, "cOldValue", &XRptGroup::cOldValue);
    IntField(b, "nHeaderHeight", &XRptGroup::nHeaderHeight);
    IntField(b, "nFooterHeight", &XRptGroup::nFooterHeight);
    IntField(b, "nOrder", &XRptGroup::nOrder);
    BoolField(b, "lHeader", &XRptGroup::lHeader);
    BoolField(b, "lFooter", &XRptGroup::lFooter);
    for (const char* event : {"OnPrintTotal", "OnPrintHeader", "OnPrintFooter"}) EventField(b, event);
    b.Method("Reset", [](xbase::Object& self, std::span<const Value>) {
      static_cast<XRptGroup&>(self).Reset();
      return Value();
    });
    b.Method("Check", [](xbase::Object& self, std::span<const Value>) {
      return Value::Logical(static_cast<XRptGroup&>(self).Check());
    });
    b.Method("Evaluate", [](xbase::Object& self, std::span<const Value>) {
      static_cast<XRptGroup&>(self).Evaluate();
      return Value();
    });
    b.Method("PrintFooter", [](xbase::Object& self, std::span<const Value> args) {
      auto& group = static_cast<XRptGroup&>(self);
      auto report = group.report();
      // Without a numeric row argument the footer prints at the report's current row_, or at 0
      // when the group has no report.
      group.PrintFooter(!args.empty() && args[0].is_number() ? ClampedInt(args[0].number()) : report ? report->row_ : 0);
      return Value();
    });
    return b.Build();
  }();
  return info;
}

template <typename Visit>
void XRptGroup::VisitKeys(Visit visit) {
  // A group without a report visits nothing, so KeyParts is empty and Check answers true only if a
  // recorded part is non-empty.
  auto report = this->report();
  if (report == nullptr) return;
  std::vector<XRptGroup*> found;
  // The run's list run_groups_ is used, or aGroups when it is empty; a group absent from the list
  // visits every group's key.
  const std::vector<XRptGroup*>* groups = &report->run_groups_;
  if (groups->empty()) {
    found = report->groups();
    groups = &found;
  }
  // By position: a key's block that starts another run of the report replaces the list.
  for (size_t at = 0; at < groups->size(); ++at) {
    XRptGroup* group = (*groups)[at];
    try {
      const Value key = EvalWith(group->bGroup, group->SelfValue());
      visit(&key);
    } catch (const xbase::Error&) {
      // A key whose evaluation raised an xbase::Error is visited as nullptr and counts as an empty
      // part, without stopping the later groups.
      visit(nullptr);
    }
    if (group == this) break;
  }
}

std::vector<std::string> XRptGroup::KeyParts() {
  std::vector<std::string> parts;
  // One text per visited group; keys "NORTH" and "ROME" give the parts {"NORTH", "ROME"}.
  VisitKeys([&](const Value* key) { parts.push_back(key != nullptr ? ReportText(*key) : std::string()); });
  return parts;
}

void XRptGroup::Reset() {
  // Order matters: cOldValue takes the previous key before cValue is rebuilt by joining the parts,
  // so "NORTH" and "ROME" give "NORTHROME".
  cOldValue = cValue;
  key_parts_ = KeyParts();
  cValue.clear();
  for (const std::string& part : key_parts_) cValue += part;
  auto report = this->report();
  // One empty total per column in aColumns, none without a report.
  aTotal.assign(report != nullptr ? report->columns().size() : 0, ExactTotal());
  nCounter = 0;
}

// Forgets the recorded key, so the next Check answers true as soon as any visited key is
// non-empty.
void XRptGroup::ClearKeys() {
  key_parts_.clear();
  cValue.clear();
}

bool XRptGroup::Check() {
  // Keys never set are empty ones. Every key is evaluated, as KeyParts does, and compared where
  // it stands: a text key with its own text, without a list of them made for every row.
  static const std::string none;
  // `changed` stops comparing after the first difference but not the visit, so every key block is
  // still evaluated and `count` reaches the number of visited groups.
  bool changed = false;
  size_t count = 0;
  VisitKeys([&](const Value* key) {
    const std::string& before = count < key_parts_.size() ? key_parts_[count] : none;
    ++count;
    if (changed) return;
    if (key == nullptr) {
      changed = !before.empty();
    } else {
      // Text keys compare directly with the recorded part; other keys go through ReportText first,
      // the same way KeyParts recorded them.
      changed = key->is_text() ? key->text() != before : ReportText(*key) != before;
    }
  });
  // When fewer keys are visited than were recorded, any leftover non-empty part counts as a
  // change.
  for (size_t index = count; index < key_parts_.size() && !changed; ++index) changed = !key_parts_[index].empty();
  return changed;
}

void XRptGroup::PrintFooter(int row) {
  auto report = this->report();
  // Prints nothing, totals included, without a report or a surface.
  if (report == nullptr || report->surface() == nullptr) return;
  if (lFooter) {
    // The handler gets text, font and colour in args and may replace them; a font or colour that
    // is no longer a number falls back to nFont or nClrText.
    Value args[] = {Value::Text(ReportText(EvalWith(bFooter, SelfValue()))), Value::Integer(nFont), Value::Number(nClrText)};
    if (IsEventAssigned("OnPrintFooter")) RaiseEventRef("OnPrintFooter", args);
    // FontNumber turns a number outside the usable fonts into font 1.
    const int font = report->FontNumber(args[1].is_number() ? ClampedInt(args[1].number()) : nFont);
    const QString text = FromCp1252(ReportText(args[0]));
    const QSize size = report->surface()->Measure(font, text);
    // The box starts at left_col_, is one pixel wider than the measured text and at least
    // nFooterHeight tall; alignment 0 prints it left-aligned.
    report->surface()->Text(font, QRect(report->left_col_, row, size.width() + 1, std::max(size.height(), nFooterHeight)),
                            text, 0, args[2].is_number() ? args[2].number() : nClrText);
    PrintTotal(row);
  } else if (!report->lSummary) {
    PrintTotal(row);
  }
}

XRptLine::XRptLine(std::shared_ptr<const xbase::ClassInfo> info) : XComponent(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XRptLine::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<XRptLine> b("XRPTLINE", XComponent::Class());
    ReportField(b, &XRptLine::report_);
    ValueField(b, "aLine", &XRptLine::aLine);
    ValueField(b, "aAlignment", &XRptLine::aAlignment);
    ValueField(b, "aFonts", &XRptLine::aFonts);
    ColorField(b, "nColor", &XRptLine::nColor);
    EventField(b, "OnPrintLine");
    IntField(b, "nHeight", &XRptLine::nHeight);
    IntField(b, "nWidth", &XRptLine::nWidth);
    IntField(b, "nCol", &XRptLine::nCol);
    b.Property("aRow", MemberType::kAny,
               std::function<Value(const XRptLine&)>([](const XRptLine& self) { return IntArray(self.aRow); }), nullptr);
    b.Property("aWidth", MemberType::kAny,
               std::function<Value(const XRptLine&)>([](const XRptLine& self) { return IntArray(self.aWidth); }), nullptr);
    return b.Build();
  }();
  return info;
}

}  // namespace kit
