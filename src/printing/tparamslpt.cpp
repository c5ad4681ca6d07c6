/*
 * Converts between the grid's rows of xbase values and printing::PrinterRow, fills the fonts page
 * from printing::DocumentFonts and reads it back, handles the grid's post-edits and the printer
 * choice, and saves through the level controls. GetIni is the one path from the settings into the
 * grid and the fonts page: the level controls are handed it as their reload, and Save calls it
 * again after a branch or user write. Handlers are reached by name through the class info that
 * Class builds, so a handler left out there is never called from the form's events. The code
 * checks a row's width before it touches an element, so short rows are tolerated.
 */
#include "printing/tparamslpt.h"

#include <QSignalBlocker>
#include <QSpinBox>

#include "helpers/printer_assignment.h"
#include "platform/kit/app/captions.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/print/printer_catalogue.h"
#include "printing/params_dialog_parts.h"
#include "printing/tasignprinter.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tmaskedit.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/logged_user.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// The text written into the preview cell of a row without preview; rows with preview get
// helpers::kPreviewYes.
const char kPreviewNo[] = "No";

// Lays each row out in grid order (caption, printer, preview text, copies, code, entry, several),
// the order PrinterRowsOf reads back and the 1-based element constants of the layout file index.
XArrayBrowse::Rows PrinterGridRows(const std::vector<printing::PrinterRow>& rows) {
  XArrayBrowse::Rows values;
  for (const printing::PrinterRow& row : rows) {
    values.push_back({Value::Text(row.caption), Value::Text(row.printer),
                      Value::Text(row.preview ? helpers::kPreviewYes : std::string_view(kPreviewNo)),
                      Value::Integer(row.copies), Value::Text(row.code), Value::Text(row.entry),
                      Value::Logical(row.several)});
  }
  return values;
}

// Empty when the row is too short or the element is not text, so a short or malformed row gives
// blank fields instead of an out-of-range access.
std::string RowText(const std::vector<Value>& row, size_t index) {
  return index < row.size() && row[index].is_text() ? row[index].text() : std::string();
}

// The inverse of PrinterGridRows: copies missing from a short row default to 1, and a missing or
// non-logical several flag is false.
std::vector<printing::PrinterRow> PrinterRowsOf(const XArrayBrowse::Rows& values) {
  std::vector<printing::PrinterRow> rows;
  for (const std::vector<Value>& row : values) {
    printing::PrinterRow printer;
    printer.caption = RowText(row, 0);
    printer.printer = RowText(row, 1);
    printer.preview = helpers::IsPreviewYes(RowText(row, 2));
    printer.copies = row.size() > 3 ? printing::CopiesFrom(row[3]) : 1;
    printer.code = RowText(row, 4);
    printer.entry = RowText(row, 5);
    printer.several = row.size() > 6 && row[6].is_logical() && row[6].logical();
    rows.push_back(std::move(printer));
  }
  return rows;
}

// Shows `name` in a font list: the entry spelled exactly so, added when the list lacks it.
void ShowFontName(TComboBox& list, const std::string& name) {
  // Font names are held in code page 1252 and the list holds Qt text, so the name is converted
  // here and fonts() converts it back.
  const QString shown = kit::FromCp1252(name);
  QStringList items = list.items();
  // A name not among the choices is put first in the list, so the stored setting is shown as it is
  // instead of being replaced by another font.
  qsizetype at = items.indexOf(shown);
  if (at < 0) {
    items.prepend(shown);
    list.SetItems(items);
    at = 0;
  }
  list.Select(int(at));
}

void ShowSize(QSpinBox* box, int size) {
  // Blocks valueChanged while the value is set, so loading the settings does not fire the
  // connection that marks the dialog changed.
  const QSignalBlocker quiet(box);
  box->setValue(size);
}

}  // namespace

// levels_ is built for the printers section with `env`; the five reference members bind to
// controls it owns, so they stay valid as long as the dialog does.
TParamsLPT::TParamsLPT(os::Env* env)
    : TForm(Kind::kDialog, Class()),
      levels_(std::string(printing::kPrintersSection), env),
      oCBxAlmacen(levels_.oCBxAlmacen),
      oCBxGeneral(levels_.oCBxGeneral),
      oCBxUsuario(levels_.oCBxUsuario),
      oAlmacen(levels_.oAlmacen),
      oUsuario(levels_.oUsuario) {
  // Hands the level controls the dialog's reload (GetIni) and its change marker (AnyChanged), both
  // capturing `this`; the controls are owned by the dialog, so they cannot outlive it.
  levels_.SetHandlers([this] { GetIni(); }, [this] { AnyChanged(); });
}

// Builds the xbase class once per process; the form's events and scripts reach the handlers by
// these names. lAnyChanged is read-write, and a non-logical value written to it reads back as
// false.
std::shared_ptr<const xbase::ClassInfo> TParamsLPT::Class() {
  using Self = TParamsLPT;
  // Wraps a const bool query as a method that answers a logical, for the two level check-state
  // rules.
  const auto rule = [](bool (Self::*method)() const) {
    return [method](xbase::Object& self, std::span<const Value>) { return Value::Logical((static_cast<Self&>(self).*method)()); };
  };
  static const auto info =
      xbase::ClassBuilder<Self>("TPARAMSLPT", TForm::Class())
          .Property("lAnyChanged", xbase::MemberType::kLogical,
                    std::function<Value(const Self&)>([](const Self& self) { return Value::Logical(self.lAnyChanged); }),
                    std::function<void(Self&, const Value&)>(
                        [](Self& self, const Value& value) { self.lAnyChanged = value.is_logical() && value.logical(); }))
          .Method("APrintersImpresoraPostEdit", HandlerMethod(&Self::APrintersImpresoraPostEdit))
          .Method("APrintersVistaPrePostEdit", HandlerMethod(&Self::APrintersVistaPrePostEdit))
          .Method("FormInitialize", HandlerMethod(&Self::FormInitialize))
          .Method("APrintersPostEdit",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // The post-edit needs the event's arguments, so it gets its own wrapper; it
                    // always answers nil.
                    static_cast<Self&>(self).APrintersPostEdit(args);
                    return Value();
                  })
          .Method("APrintersChange", HandlerMethod(&Self::APrintersChange))
          .Method("FormCreate", HandlerMethod(&Self::FormCreate))
          .Method("FormClose", HandlerMethod(&Self::FormClose))
          .Method("AnyChanged", HandlerMethod(&Self::AnyChanged))
          .Method("APrintersColumn2BtnClick",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // The cell's current text is the second argument; an absent or non-text one
                    // starts the choice with an empty text.
                    const std::string text = args.size() > 1 && args[1].is_text() ? args[1].text() : std::string();
                    return static_cast<Self&>(self).APrintersColumn2BtnClick(kit::FromCp1252(text));
                  })
          .Method("APrintersCopiasPostEdit", HandlerMethod(&Self::APrintersCopiasPostEdit))
          .Method("AlmacenCreate", HandlerMethod(&Self::AlmacenCreate))
          .Method("UsuarioCreate", HandlerMethod(&Self::UsuarioCreate))
          .Method("AlmacenChange", HandlerMethod(&Self::AlmacenChange))
          .Method("CBxAlmacenChange", HandlerMethod(&Self::CBxAlmacenChange))
          .Method("CBxUsuarioChange", HandlerMethod(&Self::CBxUsuarioChange))
          .Method("AlmacenCheckState", rule(&Self::AlmacenCheckState))
          .Method("UsuarioCheckState", rule(&Self::UsuarioCheckState))
          .Method("UsuarioChange", HandlerMethod(&Self::UsuarioChange))
          .Method("GetIni", HandlerMethod(&Self::GetIni))
          .Method("CBxGeneralChange", HandlerMethod(&Self::CBxGeneralChange))
          .Method("APrintersColumn5PostEdit", HandlerMethod(&Self::APrintersColumn5PostEdit))
          .Method("Save", HandlerMethod(&Self::Save))
          .Method("BtnCancelarClick", HandlerMethod(&Self::BtnCancelarClick))
          .Build();
  return info;
}

void TParamsLPT::FormCreate() { levels_.FormCreate(); }

// Starts from the general level: checking its box and running its change handler loads the general
// section before StartLevels may move to a branch or user level, and GetIni then fills the page
// from whatever level is in force.
void TParamsLPT::FormInitialize() {
  oCBxGeneral->SetChecked(true);
  CBxGeneralChange();
  levels_.StartLevels();
  GetIni();
  RequestFormState();
}

void TParamsLPT::GetIni() {
  // aPrinters is rebuilt from the settings first, then handed to the grid, and Refresh redraws the
  // new rows.
  aPrinters = PrinterGridRows(printing::PrinterRowsFromSettings());
  ShowFonts(printing::FontsFromSettings());
  oAPrinters->SetArray(aPrinters);
  oAPrinters->Refresh(false);
}

void TParamsLPT::ShowFonts(const printing::DocumentFonts& fonts) {
  ShowFontName(*oCBxFontTitulo, fonts.titulo_nombre);
  ShowSize(oTituloSize, fonts.titulo_alto);
  ShowFontName(*oCBxFontStd, fonts.std_nombre);
  ShowSize(oStdHeight, fonts.std_alto);
  ShowSize(oStdWidth, fonts.std_ancho);
  ShowFontName(*oCBxFontBody, fonts.part_nombre);
  ShowSize(oBodyHeight, fonts.part_alto);
  ShowSize(oBodyWidth, fonts.part_ancho);
  ShowFontName(*oCBxFontBold, fonts.bld_nombre);
  ShowSize(oBoldSize, fonts.bld_alto);
}

// Reads the page back. An empty name selection falls back to that name in a default-built
// DocumentFonts; sizes are taken as shown, 0 included, since the boxes allow 0 to kMaxFontSize.
printing::DocumentFonts TParamsLPT::fonts() const {
  const printing::DocumentFonts fallback;
  const auto name = [](const TComboBox& list, const std::string& otherwise) {
    const QString text = list.selected_text();
    return text.isEmpty() ? otherwise : kit::ToCp1252(text);
  };
  printing::DocumentFonts fonts;
  fonts.titulo_nombre = name(*oCBxFontTitulo, fallback.titulo_nombre);
  fonts.titulo_alto = oTituloSize->value();
  fonts.std_nombre = name(*oCBxFontStd, fallback.std_nombre);
  fonts.std_alto = oStdHeight->value();
  fonts.std_ancho = oStdWidth->value();
  fonts.part_nombre = name(*oCBxFontBody, fallback.part_nombre);
  fonts.part_alto = oBodyHeight->value();
  fonts.part_ancho = oBodyWidth->value();
  fonts.bld_nombre = name(*oCBxFontBold, fallback.bld_nombre);
  fonts.bld_alto = oBoldSize->value();
  return fonts;
}

void TParamsLPT::APrintersImpresoraPostEdit() {
  // The printer column's editor has checked and stored the name; nothing is left to do here.
}

// Normalises the preview cell to exactly helpers::kPreviewYes or kPreviewNo, so a non-text or
// unrecognised value becomes the no text.
void TParamsLPT::APrintersVistaPrePostEdit() {
  std::vector<Value>* row = oAPrinters->RowOf(oAPrinters->nArrayAt);
  if (row == nullptr || row->size() < 3) return;
  const bool yes = (*row)[2].is_text() && helpers::IsPreviewYes((*row)[2].text());
  (*row)[2] = Value::Text(yes ? helpers::kPreviewYes : std::string_view(kPreviewNo));
}

// Rewrites the copies cell as an integer through printing::CopiesFrom, so typed text or an
// out-of-range number is replaced by a count within the copies range.
void TParamsLPT::APrintersCopiasPostEdit() {
  std::vector<Value>* row = oAPrinters->RowOf(oAPrinters->nArrayAt);
  if (row == nullptr || row->size() < 4) return;
  (*row)[3] = Value::Integer(printing::CopiesFrom((*row)[3]));
}

void TParamsLPT::APrintersPostEdit(std::span<const Value> args) {
  // An abandoned edit changes nothing, not even the changed flag.
  if (params_dialog::PostEditAborted(args)) return;
  // Only a row that really changed marks the dialog; the normalising steps below run either way.
  if (params_dialog::RowEdited(*oAPrinters)) AnyChanged();
  APrintersImpresoraPostEdit();
  APrintersVistaPrePostEdit();
  APrintersCopiasPostEdit();
  // Elements 1 to 3 (0-based) are printer, preview and copies; the caption, code, entry and
  // several flag of the other rows stay their own. Marked rows are 1-based, hence other - 1.
  // Example: editing row 2 with rows 5 and 7 marked copies row 2's printer, preview and copies
  // into rows 5 and 7.
  const std::vector<Value>* edited = oAPrinters->RowOf(oAPrinters->nArrayAt);
  if (edited != nullptr && edited->size() >= 4) {
    for (const uint64_t other : params_dialog::OtherMarkedRows(*oAPrinters)) {
      std::vector<Value>& row = oAPrinters->aArrayData[other - 1];
      // A marked row shorter than 4 is widened first, so the copy has somewhere to go.
      if (row.size() < 4) row.resize(4);
      for (size_t element = 1; element <= 3; ++element) row[element] = (*edited)[element];
    }
  }
  // The grid edits its own array; aPrinters is taken from it so that SetIni writes what is shown.
  aPrinters = oAPrinters->aArrayData;
  oAPrinters->Refresh(false);
}

// The printer's 1-based position among the installed printers: 0 when the row has no printer text
// or the name is not installed, since indexOf then gives -1.
void TParamsLPT::APrintersChange() {
  const std::vector<Value>* row = oAPrinters->RowOf(oAPrinters->nArrayAt);
  const QString printer = row != nullptr && row->size() > 1 && (*row)[1].is_text() ? kit::FromCp1252((*row)[1].text())
                                                                                 : QString();
  PrinterInfoShow(int(kit::Printers().Names().indexOf(printer)) + 1);
}

void TParamsLPT::PrinterInfoShow(int position) {
  (void)position;
  AnyChanged();
}

Value TParamsLPT::APrintersColumn2BtnClick(const QString& text) {
  // A non-supervisor gets nil, which leaves the cell as it is.
  if (!shell::LoggedUserIsSupervisor()) return {};
  const std::vector<Value>* row = oAPrinters->RowOf(oAPrinters->nArrayAt);
  // A row that allows several printers opens the choice in multi-select mode and takes cPrinterSel
  // as the answer; any other row takes the list's current line.
  const bool several = row != nullptr && row->size() > 6 && (*row)[6].is_logical() && (*row)[6].logical();
  auto choice = std::make_shared<TAsignPrinter>();
  choice->cPrinter = kit::ToCp1252(text);
  choice->New(std::static_pointer_cast<kit::XControl>(shared_from_this()));
  // Only the printer is chosen here, so the choice's preview, label and copies controls are
  // hidden.
  choice->oCBxPreview->widget()->hide();
  choice->oLabel1->widget()->hide();
  choice->oCopies->widget()->hide();
  choice->oLBPrinters->SetMultiSelect(several);
  std::string answer;
  if (choice->ShowModal() == kit::kResultOk) {
    answer = several ? choice->cPrinterSel : kit::ToCp1252(choice->oLBPrinters->current_text());
  }
  (void)choice->Close(true);
  // An empty answer, from a cancelled choice or a blank one, answers nil so the cell keeps its
  // text.
  if (answer.empty()) return {};
  const uint64_t at = oAPrinters->nArrayAt;
  // nArrayAt is 1-based; the row is written only when it is in range and wide enough to hold a
  // printer, and aPrinters follows the grid.
  if (at >= 1 && at <= oAPrinters->aArrayData.size() && oAPrinters->aArrayData[at - 1].size() > 1) {
    oAPrinters->aArrayData[at - 1][1] = Value::Text(answer);
    aPrinters = oAPrinters->aArrayData;
  }
  return Value::Text(answer);
}

// Both sections go to SaveLevel together, so printers and fonts are written in one change; the
// rows come from aPrinters, the fonts from the page as it stands.
bool TParamsLPT::SetIni(kit::IniFile& ini) {
  const std::vector<kit::IniSection> sections = {
      {std::string(printing::kPrintersSection), printing::PrinterEntries(PrinterRowsOf(aPrinters))},
      {std::string(printing::kFontsSection), printing::FontEntries(fonts())}};
  if (const std::optional<QString> failure = printing::SaveLevel(ini, sections)) {
    VMSGSTOP(*failure);
    return false;
  }
  return true;
}

void TParamsLPT::BtnCancelarClick() { (void)Close(); }

void TParamsLPT::Save() {
  // Run by WriteChecked with the checked level's file. A failed SetIni answers false, and Save
  // then returns with the dialog open. After a branch or user write, that level's printers section
  // is loaded into the settings and the page reloaded; a general write is not reloaded here.
  const auto write = [this](kit::IniFile& ini, printing::ParamsLevel level) {
    if (!SetIni(ini)) return false;
    if (level != printing::ParamsLevel::kGeneral) {
      printing::LoadLevelSection(ini.path(), printing::kPrintersSection);
      GetIni();
    }
    return true;
  };
  // When nothing changed, nothing is written and the dialog just closes.
  if (lAnyChanged && !levels_.WriteChecked(write)) return;
  (void)Close();
}
