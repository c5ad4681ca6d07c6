/*
 * Runs the dialog that assigns a format file to each printer row. The rows are kept in the
 * settings section kFormatsSection at the general, store and user levels, which the shared levels_
 * part manages. CreateForm lays out the grid, the level selectors and the buttons, and binds the
 * form's OnInitialize to FormInitialize. That handler loads the rows through Getini and fills the
 * format column's list with the usable formats. Edits in the grid copy into aPrinters and set
 * lAnyChanged. Save then writes aPrinters to each checked level through Setini and closes the
 * dialog.
 */
#include "printing/tparamsformatos.h"

#include <filesystem>

#include <QTableView>

#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_container.h"
#include "platform/os/debug_output.h"
#include "printing/commands_vars.h"
#include "printing/params_dialog_parts.h"
#include "printing/params_rows.h"
#include "printing/print_choices.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// Each row becomes four text cells, in the order caption, file, code, entry. FormatRowsOf reads
// them back in the same order.
XArrayBrowse::Rows FormatGridRows(const std::vector<printing::FormatRow>& rows) {
  XArrayBrowse::Rows values;
  for (const printing::FormatRow& row : rows) {
    values.push_back({Value::Text(row.caption), Value::Text(row.file), Value::Text(row.code), Value::Text(row.entry)});
  }
  return values;
}

// A missing or non-text cell reads as "", so a row holding only two cells gets an empty code and
// entry.
std::vector<printing::FormatRow> FormatRowsOf(const XArrayBrowse::Rows& values) {
  const auto text = [](const std::vector<Value>& row, size_t index) {
    return index < row.size() && row[index].is_text() ? row[index].text() : std::string();
  };
  std::vector<printing::FormatRow> rows;
  for (const std::vector<Value>& row : values) rows.push_back({text(row, 0), text(row, 1), text(row, 2), text(row, 3)});
  return rows;
}

}  // namespace

TParamsFormatos::TParamsFormatos(os::Env* env)
    : TForm(Kind::kDialog, Class()),
      levels_(std::string(printing::kFormatsSection), env),
      oCBxGeneral(levels_.oCBxGeneral),
      oCBxAlmacen(levels_.oCBxAlmacen),
      oAlmacen(levels_.oAlmacen),
      oCBxUsuario(levels_.oCBxUsuario),
      oUsuario(levels_.oUsuario) {
  // A change of level reloads the rows through Getini, and edits in the level controls mark the
  // dialog as changed.
  levels_.SetHandlers([this] { Getini(); }, [this] { AnyChanged(); });
}

std::shared_ptr<const xbase::ClassInfo> TParamsFormatos::Class() {
  using Self = TParamsFormatos;
  const auto rule = [](bool (Self::*method)() const) {
    return [method](xbase::Object& self, std::span<const Value>) { return Value::Logical((static_cast<Self&>(self).*method)()); };
  };
  static const auto info =
      xbase::ClassBuilder<Self>("TPARAMSFORMATOS", TForm::Class())
          .Property("aPrinters", xbase::MemberType::kArray,
                    std::function<Value(const Self&)>([](const Self& self) {
                      std::vector<Value> rows;
                      // The getter hands script fresh arrays copied from aPrinters; the setter
                      // ignores every assignment.
                      for (const auto& row : self.aPrinters) rows.push_back(Value::FromArray(std::make_shared<xbase::Array>(row)));
                      return Value::FromArray(std::make_shared<xbase::Array>(std::move(rows)));
                    }),
                    std::function<void(Self&, const Value&)>([](Self&, const Value&) {}))
          .Property("lAnyChanged", xbase::MemberType::kLogical,
                    std::function<Value(const Self&)>([](const Self& self) { return Value::Logical(self.lAnyChanged); }),
                    std::function<void(Self&, const Value&)>(
                        [](Self& self, const Value& value) { self.lAnyChanged = value.is_logical() && value.logical(); }))
          .Method("APrintersImpresoraPostEdit", HandlerMethod(&Self::APrintersImpresoraPostEdit))
          .Method("FormInitialize", HandlerMethod(&Self::FormInitialize))
          .Method("APrintersPostEdit",
                  [](xbase::Object& self, std::span<const Value> args) {
                    static_cast<Self&>(self).APrintersPostEdit(args);
                    return Value();
                  })
          .Method("FormCreate", HandlerMethod(&Self::FormCreate))
          .Method("CBxGeneralChange", HandlerMethod(&Self::CBxGeneralChange))
          .Method("CBxAlmacenChange", HandlerMethod(&Self::CBxAlmacenChange))
          .Method("AlmacenCreate", HandlerMethod(&Self::AlmacenCreate))
          .Method("AlmacenChange", HandlerMethod(&Self::AlmacenChange))
          .Method("AlmacenCheckState", rule(&Self::AlmacenCheckState))
          .Method("CBxUsuarioChange", HandlerMethod(&Self::CBxUsuarioChange))
          .Method("UsuarioCreate", HandlerMethod(&Self::UsuarioCreate))
          .Method("UsuarioCheckState", rule(&Self::UsuarioCheckState))
          .Method("UsuarioChange", HandlerMethod(&Self::UsuarioChange))
          .Method("AnyChanged", HandlerMethod(&Self::AnyChanged))
          .Method("Getini", HandlerMethod(&Self::Getini))
          .Method("BtnCancelarClick", HandlerMethod(&Self::BtnCancelarClick))
          .Method("Save", HandlerMethod(&Self::Save))
          .Build();
  return info;
}

void TParamsFormatos::CreateForm() {
  // FormCreate runs before any control is made. self is the reference that each SetEvent below
  // binds its handler to.
  FormCreate();
  const xbase::ObjectRef self = shared_from_this();
  SetCaption(QStringLiteral("Formátos de Impresión"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(760, 486);
  widget()->setFont(SansSerif(8));
  SetEvent("OnInitialize", self, "FormInitialize");

  oBanner1 = params_dialog::MakeBanner(*this, QStringLiteral("Asignación de Formatos"), QRect(0, 0, 760, 58));

  oAPrinters = kit::CreateControl<TArrayBrowse>(*this);
  oAPrinters->SetBounds(4, 64, 753, 278);
  params_dialog::SetUpGrid(*oAPrinters);
  params_dialog::AddColumn(*oAPrinters, nullptr, 1, QString(), 218);
  // The second column is the one the edit list fills; FormInitialize reaches it as aCols()[1].
  auto format = params_dialog::AddColumn(*oAPrinters, nullptr, 2, QStringLiteral("Formato"), 383);
  format->nEditType = kit::XBrwColumn::kEditList;
  oAPrinters->SetEvent("OnPostEdit", self, "APrintersPostEdit");
  if (QTableView* view = oAPrinters->view()) view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  levels_.Create(*this, {8, 352, 376, 400, 168, 376, 400});

  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  // The panel runs from 432, that is 486 − 54, to the bottom of the 486-high client area.
  oPanel1->SetBounds(0, 486 - 54, 760, 54);
  oBtnGrabar = params_dialog::MakeSaveButton(*oPanel1, QRect(485, 8, 126, 38));
  oBtnGrabar->SetEvent("OnClick", self, "Save");
  oBtnCancelar = params_dialog::MakeCloseButton(*oPanel1, QRect(625, 8, 126, 38));
  oBtnCancelar->SetEvent("OnClick", self, "BtnCancelarClick");
}

void TParamsFormatos::FormCreate() { levels_.FormCreate(); }

void TParamsFormatos::FormInitialize() {
  aPrinters.clear();
  levels_.StartLevels();
  // The rows are loaded before the column setup below, which also needs the format folder's usable
  // entries.
  Getini();
  std::vector<QString> names;
  for (const printing::ChoiceEntry& entry : printing::FormatChoices(std::filesystem::path(printing::FormatsFolder()))) {
    if (entry.usable) names.push_back(entry.text);
  }
  const auto& columns = oAPrinters->aCols();
  columns[1]->aEditList = std::move(names);
  // The first column shows the caption only, so it can neither be edited nor reached with Tab.
  auto* caption = static_cast<TArrayBrwColumn*>(columns[0].get());
  caption->lEditable = false;
  caption->lTabStop = false;
  RequestFormState();
}

void TParamsFormatos::Getini() {
  // Replaces the rows from the settings, discarding unsaved edits, then redraws the grid.
  aPrinters = FormatGridRows(printing::FormatRowsFromSettings());
  oAPrinters->SetArray(aPrinters);
  oAPrinters->Refresh(false);
}

void TParamsFormatos::APrintersImpresoraPostEdit() {
  // The column's editor has put the chosen name into the grid's row; the dialog's rows follow.
  const uint64_t at = oAPrinters->nArrayAt;
  if (at >= 1 && at <= aPrinters.size() && at <= oAPrinters->aArrayData.size()) {
    aPrinters[at - 1] = oAPrinters->aArrayData[at - 1];
  }
}

void TParamsFormatos::APrintersPostEdit(std::span<const Value> args) {
  if (params_dialog::PostEditAborted(args)) return;
  if (params_dialog::RowEdited(*oAPrinters)) AnyChanged();
  APrintersImpresoraPostEdit();
  const std::vector<Value>* edited = oAPrinters->RowOf(oAPrinters->nArrayAt);
  if (edited == nullptr || edited->size() < 2) return;
  // The format chosen in the edited row, its second cell, is copied into every other marked row.
  // Rows shorter than two cells are widened first. Editing row 3 while rows 5 and 7 are marked
  // gives rows 5 and 7 row 3's format.
  for (const uint64_t other : params_dialog::OtherMarkedRows(*oAPrinters)) {
    std::vector<Value>& row = oAPrinters->aArrayData[other - 1];
    if (row.size() < 2) row.resize(2);
    row[1] = (*edited)[1];
  }
  // The whole grid replaces aPrinters, so the copies into marked rows are saved too.
  aPrinters = oAPrinters->aArrayData;
  oAPrinters->Refresh(false);
}

bool TParamsFormatos::Setini(kit::IniFile& ini) {
  const std::vector<kit::IniEntry> entries = printing::FormatEntries(FormatRowsOf(aPrinters));
  // When the write fails, a stop message shows the failure and false is returned, so Save leaves
  // the dialog open.
  if (const std::optional<QString> failure = printing::SaveLevel(ini, {{std::string(printing::kFormatsSection), entries}})) {
    VMSGSTOP(*failure);
    return false;
  }
  for (const kit::IniEntry& entry : entries) os::DebugOutput(entry.name + " " + entry.value + " " + ini.path());
  // After each write the general level's section is loaded again, if there is a general file.
  if (const std::optional<std::string> general = printing::GeneralLevelFile()) {
    printing::LoadLevelSection(*general, printing::kFormatsSection);
  }
  return true;
}

void TParamsFormatos::BtnCancelarClick() { (void)Close(); }

void TParamsFormatos::Save() {
  const auto write = [this](kit::IniFile& ini, printing::ParamsLevel level) {
    if (!Setini(ini)) return false;
    // The general level has already been loaded again inside Setini. Other levels load their own
    // file's section here.
    if (level != printing::ParamsLevel::kGeneral) printing::LoadLevelSection(ini.path(), printing::kFormatsSection);
    return true;
  };
  // With nothing changed, the dialog closes without writing. A failed write keeps it open.
  if (lAnyChanged && !levels_.WriteChecked(write)) return;
  (void)Close();
}
