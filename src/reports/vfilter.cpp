/*
 * Lets the user build a data filter as rows of field, operator, value and junction. The rows are
 * edited in a grid over the in-memory dataset "FILTRO". CreateForm makes that dataset
 * (MemFilterCreate, which loads rows from QueryConditions.Dbf in the system folder and creates the
 * table when it is missing), the grid with its four columns (DBBrowse1Create) and the buttons.
 * aHead supplies the field pick list and the default field; aType, filled on initialize from
 * aData's first row when empty, gives the field types. DoneClick reads the rows with Conditions,
 * passes them to BuildFilter, shows each refusal and keeps cFilter and cTextFilter.
 */
#include "reports/vfilter.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>

#include "helpers/settings_files.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/debug_output.h"
#include "reports/filter_builder.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tmemdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"

namespace {

using xbase::Value;

constexpr const char* kCondTable = "QueryConditions.Dbf";
constexpr const char* kDefaultOperator = "Igual a";
constexpr const char* kDefaultJunction = "Y";

// Adapts a no-argument action to the xbase method signature; the arguments are ignored and nil is
// answered.
template <void (vFilter::*kAction)()>
Value CallFilterAction(xbase::Object& self, std::span<const Value>) {
  (static_cast<vFilter&>(self).*kAction)();
  return Value();
}

// A field whose value is not text reads as "".
std::string FieldText(kit::XDataSet& data, std::string_view field) {
  const Value value = data.FieldGet(field);
  return value.is_text() ? value.text() : std::string();
}

// An empty string counts as blank, as does one made only of spaces; any other character, a tab
// included, does not.
bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

QString Cp1252(std::string_view text) { return kit::FromCp1252(text); }

// The buttons stand in one column at x 597, 90 by 25 pixels, and only their tops differ.
std::shared_ptr<TGlassBtn> MakeFilterButton(kit::XControl& parent, const QString& caption, int top) {
  auto button = kit::CreateControl<TGlassBtn>(parent);
  button->SetText(caption);
  button->SetBounds(597, top, 90, 25);
  return button;
}

}  // namespace

vFilter::vFilter() : TForm(Kind::kDialog, Class()) {}

// The condition table is closed here only if one was ever opened.
vFilter::~vFilter() {
  if (oDbfCond) oDbfCond->Close();
}

std::shared_ptr<const xbase::ClassInfo> vFilter::Class() {
  static const auto info = xbase::ClassBuilder<vFilter>("VFILTER", TForm::Class())
                               .Method("DoneClick", &CallFilterAction<&vFilter::DoneClick>)
                               .Method("FormInitialize", &CallFilterAction<&vFilter::FormInitialize>)
                               .Method("DBBrowse1PostEdit", &CallFilterAction<&vFilter::PostEdit>)
                               .Build();
  return info;
}

void vFilter::CreateForm() {
  SetCaption(QStringLiteral("Creación Avanzada de Filtro de Datos"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(695, 219);
  widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));
  auto self = shared_from_this();
  SetEvent("OnInitialize", self, "FormInitialize");

  oMemFilter = std::make_shared<TMemDataSet>("FILTRO");
  MemFilterCreate(oMemFilter.get());
  oDBBrowse1 = kit::CreateControl<TDBBrowse>(*this);
  oDBBrowse1->SetBounds(8, 16, 574, 187);
  DBBrowse1Create(oDBBrowse1.get());
  oDBBrowse1->SetDataSet(oMemFilter);

  oBtnBmp1 = MakeFilterButton(*this, QStringLiteral("&Insertar"), 16);
  oBtnBmp2 = MakeFilterButton(*this, QStringLiteral("&Eliminar"), 47);
  oBtnBmp3 = MakeFilterButton(*this, QStringLiteral("&Modificar"), 78);
  oDone = MakeFilterButton(*this, QStringLiteral("&Listo"), 178);
  oDone->set_modal_result(1);
  // The click blocks hold the grid weakly, so they never keep it alive; once it is gone, a click
  // does nothing.
  std::weak_ptr<TDBBrowse> grid = oDBBrowse1;
  auto on_grid = [grid](auto action) {
    return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([grid, action](std::span<const Value>) {
      if (auto browse = grid.lock()) action(*browse);
      return Value();
    })));
  };
  // A new row starts on its field.
  oBtnBmp1->SetEvent("OnClick", on_grid([](TDBBrowse& browse) {
                       browse.nColSel = 1;
                       (void)browse.Append();
                     }));
  oBtnBmp2->SetEvent("OnClick", on_grid([](TDBBrowse& browse) {
                       // The grid is refreshed only when Delete reports that a row was deleted.
                       if (browse.Delete()) browse.Refresh(true);
                     }));
  oBtnBmp3->SetEvent("OnClick", on_grid([](TDBBrowse& browse) { (void)browse.Edit(); }));
  oDone->SetEvent("OnClick", self, "DoneClick");
}

// Each column is editable. A column with choices edits through a pick list (field names,
// operators, or "Y"/"O"); the free-text "Valor" column gets the picture "@!" instead.
void vFilter::DBBrowse1Create(TDBBrowse* oSender) {
  if (oSender == nullptr) return;
  TDBBrowse& grid = *oSender;
  grid.lRecordSelector = false;
  if (QTableView* view = grid.view()) view->verticalHeader()->setVisible(false);
  grid.lAllowColHiding = false;
  grid.lAllowEdit = true;
  grid.lAllowAppend = true;
  grid.lAllowDelete = true;
  grid.lAutoSave = true;
  grid.nMarqueeStyle = 4;
  std::vector<QString> fields;
  // aHead's names are code page 1252 and become the "Campo de la tabla" choices.
  for (const std::string& name : aHead) fields.push_back(Cp1252(name));
  std::vector<QString> operators;
  for (const std::string& text : FilterOperators()) operators.push_back(Cp1252(text));
  struct Column {
    const char* header;
    int width;
    const char* field;
    std::vector<QString> choices;  // empty: free text
  };
  const Column columns[] = {
      {"Campo de la tabla", 150, "Field", fields},
      {"Condición", 110, "Operator", operators},
      {"Valor", 250, "Condition", {}},
      {"Y/O", 35, "Junction", {QStringLiteral("Y"), QStringLiteral("O")}},
  };
  for (const Column& each : columns) {
    auto column = std::make_shared<TDBBrwColumn>();
    column->cHeader = QString::fromUtf8(each.header);
    column->nWidth = each.width;
    column->cField = each.field;
    column->lEditable = true;
    if (each.choices.empty()) {
      column->cPicture = QStringLiteral("@!");
    } else {
      column->nEditType = kit::XBrwColumn::kEditList;
      column->aEditList = each.choices;
    }
    grid.AddCol(column, false);
  }
  grid.SetEvent("OnPostEdit", shared_from_this(), "DBBrowse1PostEdit");
}

void vFilter::MemFilterCreate(TMemDataSet* oSender) {
  if (oSender == nullptr) return;
  TMemDataSet& list = *oSender;
  list.engine().SetHideDeleted(true);
  // The first header is cut to 25 characters to fit the 25-wide Field column, so a 30-character
  // name keeps its first 25.
  const std::string first_field = aHead.empty() ? std::string() : aHead.front().substr(0, 25);
  (void)list.Field("Field", Value::Text(first_field), 'C', 25);
  (void)list.Field("Operator", Value::Text(kDefaultOperator), 'C', 25);
  (void)list.Field("Condition", Value::Text(""), 'C', 50);
  (void)list.Field("Junction", Value::Text(kDefaultJunction), 'C', 1);

  oCdxCond = std::make_shared<TCdxDataSource>(helpers::SystemFolderPath());
  // A missing table is created first. If creating or opening fails, the list keeps only its field
  // defaults, and the reason goes to the debug output.
  if (!oCdxCond->File(kCondTable) && !CreateCondFile()) return;
  if (!OpenCondFile()) return;
  kit::XDbfDataSet& stored = oDbfCond->engine();
  kit::XMemDataSet& rows = list.engine();
  // Every stored row is copied in table order, with all four values read as text; the copy stops
  // at the first row that cannot be added.
  for (stored.GoTop(); !stored.Eof(); stored.Skip(1)) {
    if (!rows.FastAddNew()) break;
    for (const char* field : {"Field", "Operator", "Condition", "Junction"}) {
      rows.FieldPut(field, Value::Text(FieldText(stored, field)));
    }
    (void)rows.FastUpdate();
  }
  // Nothing writes the conditions: the table is not held while the dialog is open.
  oDbfCond->Close();
  // The list starts on its first row for the grid.
  rows.GoTop();
}

bool vFilter::CreateCondFile() {
  if (!oCdxCond) return false;
  // The table has eight character columns; only Field, Operator, Condition and Junction are read
  // back here.
  const std::vector<kit::FieldInfo> structure = {
      {"NAME", 'C', 50, 0},     {"KEY", 'C', 25, 0},      {"FIELD", 'C', 25, 0},     {"OPERATOR", 'C', 20, 0},
      {"CONDITION", 'C', 50, 0}, {"JUNCTION", 'C', 1, 0}, {"CREATEDBY", 'C', 30, 0}, {"DATETIME", 'C', 18, 0},
  };
  TDBFDataSet maker(oCdxCond, kCondTable, "GENERAL", true, false);
  const dbf::Status status = maker.CopyStruct(kCondTable, structure);
  if (!status.ok()) os::DebugOutput("vFilter: no se pudo crear " + std::string(kCondTable) + ": " + status.ToString());
  return status.ok();
}

bool vFilter::OpenCondFile() {
  if (!oCdxCond) return false;
  oDbfCond = std::make_shared<TDBFDataSet>(oCdxCond, kCondTable, "GENERAL", true, false);
  const dbf::Status status = oDbfCond->Open();
  if (!status.ok()) os::DebugOutput("vFilter: no se pudo abrir " + std::string(kCondTable) + ": " + status.ToString());
  return status.ok();
}

// Walks every row from the top and then returns to the row that was current, so the grid keeps its
// place.
std::vector<FilterCondition> vFilter::Conditions() {
  std::vector<FilterCondition> conditions;
  if (!oMemFilter) return conditions;
  kit::XMemDataSet& rows = oMemFilter->engine();
  const uint32_t standing = rows.RecNo();
  for (rows.GoTop(); !rows.Eof(); rows.Skip(1)) {
    conditions.push_back({FieldText(rows, "Field"), FieldText(rows, "Operator"), FieldText(rows, "Condition"),
                          FieldText(rows, "Junction")});
  }
  rows.GoTo(standing);
  return conditions;
}

void vFilter::DoneClick() {
  const FilterResult built = BuildFilter(Conditions(), aHead, aType);
  // Each refused condition gets its own info box; the filter built from the remaining conditions
  // is still kept.
  for (const FilterRefusal& refusal : built.refused) VMSGINFO(refusal.message);
  cFilter = built.cFilter;
  cTextFilter = built.cTextFilter;
  // Holding Shift while clicking "Listo" also shows the built filter expression.
  if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) VMSGINFO(Cp1252(cFilter));
}

void vFilter::FormInitialize() {
  // Types are derived only when none were given and aData has rows: one type letter per value of
  // the first row, in column order.
  if (!aType.empty() || aData.empty()) return;
  for (const Value& value : aData.front()) aType.push_back(value.TypeLetter());
}

// A new row's pick lists start on their first choice, "Igual a" and "Y", whatever the editor
// was left holding.
void vFilter::PostEdit() {
  // Nothing happens unless the grid's edit mode is 2 and the list row is actually in editing.
  if (!oDBBrowse1 || oDBBrowse1->nEditMode != 2 || !oMemFilter) return;
  kit::XMemDataSet& rows = oMemFilter->engine();
  if (!rows.editing()) return;
  const std::string first_field = aHead.empty() ? std::string() : aHead.front();
  const std::pair<const char*, std::string> defaults[] = {
      {"Field", first_field}, {"Operator", kDefaultOperator}, {"Junction", kDefaultJunction}};
  for (const auto& [field, value] : defaults) {
    // Only blank fields are filled, so a value the user chose stays; Condition is never defaulted.
    if (IsBlank(FieldText(rows, field))) rows.FieldPut(field, Value::Text(value));
  }
}
