/*
 * Builds and runs the "Impresión de Vista" dialog. CreateForm lays out the controls and calls
 * FormCreate, which takes the owner's grid and dataset into source_ and makes the two print fonts.
 * FormInitialize, run on OnInitialize, fills the list from kit::Printer, and the list and page
 * set-up keep the list and the program's printer matched. BtnBmp2Click checks the PDF name and the
 * visible columns, disables the controls, builds a BrowsePrintReport and points the printer at the
 * PDF file for this one run. After the run it puts the printer's switches back. FormDestroyed,
 * reached from Closed and the destructor, restores the dataset and drops every reference.
 */
#include "reports/vbrowse2printer.h"

#include <algorithm>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPalette>

#include "platform/kit/app/file_beside.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/picture_layout.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/grid/x_browse.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/x_font.h"
#include "platform/kit/print/x_printer.h"
#include "reports/browse_print_report.h"
#include "reports/page_setup.h"
#include "reports/pdf_destination.h"
#include "reports/tarrayreport.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tnoedit.h"
#include "screen/data/tdataset.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"

namespace {

using xbase::Value;

// The box texts are code page 1252 bytes; each is turned into a QString with kit::FromCp1252 where
// VMSGSTOP shows it.
constexpr const char* kPdfBoxTitle = "Impresi\xF3n a PDF";
constexpr const char* kEmptyPdfName = "Ingrese el Nombre del archivo PDF a generar";
constexpr const char* kBadPdfName = "El nombre del archivo PDF no es v\xE1lido: escriba solo un nombre, sin carpetas.";
constexpr const char* kNoColumns = "La vista no tiene columnas visibles que imprimir.";

// Adapts a no-argument handler to the xbase method signature for registration by name: the
// arguments are ignored and the call answers an empty Value.
template <void (VBrowse2Printer::*kHandler)()>
Value CallPrinterHandler(xbase::Object& self, std::span<const Value>) {
  (static_cast<VBrowse2Printer&>(self).*kHandler)();
  return Value();
}

QFont DialogFont(double points, bool bold = false) { return kit::MakeFont({QStringLiteral("MS Sans Serif"), points, bold}); }

// Builds an xbase XFont object in Arial for the report; the size is truncated to whole points, so
// 10 gives nSize 10 and 8.5 would give 8.
Value PrintFont(double points, bool bold) {
  auto font = std::make_shared<kit::XFont>();
  font->Set("cFaceName", Value::Text("Arial"));
  font->Set("nSize", Value::Integer(int64_t(points)));
  font->Set("lBold", Value::Logical(bold));
  return Value::FromObject(font);
}

// Trims surrounding whitespace before the conversion, so "  ventas " becomes "ventas"; both the
// PDF name and the title go through here.
std::string TrimmedName(const QString& text) { return kit::ToCp1252(text.trimmed()); }

std::shared_ptr<kit::XLabel> PrinterLabel(kit::XControl& parent, const QString& text, const QRect& bounds) {
  auto label = MakeMsgLabel(parent, text, bounds, Qt::AlignLeft | Qt::AlignVCenter, false);
  label->widget()->setFont(DialogFont(8, true));
  return label;
}

}  // namespace

// An empty name gets kEmptyPdfName. A name gets kBadPdfName when it has any byte below 32 or equal
// to 127, is "." alone, holds "/" or "\", or holds ".." anywhere, so "a..b" is refused as well as
// "../x". Anything else answers "", for example "informe" or "año".
std::string PdfNameRefusal(const std::string& name) {
  if (name.empty()) return kEmptyPdfName;
  // The cast to unsigned char keeps code page 1252 letters, bytes above 127, from counting as
  // control characters.
  const bool control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
  if (control || name == "." || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
    return kBadPdfName;
  }
  return {};
}

VBrowse2Printer::VBrowse2Printer() : TForm(Kind::kDialog, Class()) {}

// The destructor runs FormDestroyed too, so the dataset comes back even if Closed never ran;
// FormDestroyed clears state_saved_, so running it twice restores only once.
VBrowse2Printer::~VBrowse2Printer() { FormDestroyed(); }

std::shared_ptr<const xbase::ClassInfo> VBrowse2Printer::Class() {
  // The class info is built once, on the first call, by the static local's initialiser, and the
  // same pointer is answered afterwards.
  static const auto info = [] {
    xbase::ClassBuilder<VBrowse2Printer> b("VBROWSE2PRINTER", TForm::Class());
    using Self = VBrowse2Printer;
    // A null setter makes oDataSet and oDBBrowse1 read-only from xbase; each reads as nil while
    // unset.
    b.Property("oDataSet", xbase::MemberType::kAny,
               [](const Self& self) { return self.oDataSet ? Value::FromObject(self.oDataSet) : Value(); }, nullptr);
    b.Property("oDBBrowse1", xbase::MemberType::kAny,
               [](const Self& self) { return self.oDBBrowse1 ? Value::FromObject(self.oDBBrowse1) : Value(); }, nullptr);
    b.Property("nRecNo", xbase::MemberType::kAny, [](const Self& self) { return self.nRecNo; },
               [](Self& self, const Value& value) { self.nRecNo = value; });
    b.Property("oFont1", xbase::MemberType::kAny, [](const Self& self) { return self.oFont1; }, nullptr);
    b.Property("oFont2", xbase::MemberType::kAny, [](const Self& self) { return self.oFont2; }, nullptr);
    // Any value that is not a logical sets lAutoLand to false.
    b.Property("lAutoLand", xbase::MemberType::kLogical, [](const Self& self) { return Value::Logical(self.lAutoLand); },
               [](Self& self, const Value& value) { self.lAutoLand = value.is_logical() && value.logical(); });
    // Any value that is not text sets cPDFFile to "".
    b.Property("cPDFFile", xbase::MemberType::kText, [](const Self& self) { return Value::Text(self.cPDFFile); },
               [](Self& self, const Value& value) { self.cPDFFile = value.is_text() ? value.text() : std::string(); });
    b.Method("Listbox1Change", &CallPrinterHandler<&Self::Listbox1Change>);
    b.Method("FormInitialize", &CallPrinterHandler<&Self::FormInitialize>);
    b.Method("BtnBmp3Click", &CallPrinterHandler<&Self::BtnBmp3Click>);
    b.Method("Edit1Create", &CallPrinterHandler<&Self::Edit1Create>);
    // BtnBmp2Click, Edit2CheckState and Edit2Exit answer a logical that the caller needs, so they
    // get their own lambdas rather than CallPrinterHandler, which always answers nil.
    b.Method("BtnBmp2Click", [](xbase::Object& self, std::span<const Value>) {
      return Value::Logical(static_cast<Self&>(self).BtnBmp2Click());
    });
    b.Method("FormCreate", &CallPrinterHandler<&Self::FormCreate>);
    b.Method("FormDestroyed", &CallPrinterHandler<&Self::FormDestroyed>);
    b.Method("Edit2CheckState", [](xbase::Object& self, std::span<const Value>) {
      return Value::Logical(static_cast<Self&>(self).Edit2CheckState());
    });
    b.Method("GenPDFChange", &CallPrinterHandler<&Self::GenPDFChange>);
    b.Method("Edit2Exit", [](xbase::Object& self, std::span<const Value>) {
      return Value::Logical(static_cast<Self&>(self).Edit2Exit());
    });
    return b.Build();
  }();
  return info;
}

void VBrowse2Printer::CreateForm() {
  SetCaption(QStringLiteral("Impresión de Vista"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(589, 443);
  widget()->setFont(DialogFont(8));
  // The printers' banner across the top, on the colour its lower part fades into.
  SetBackgroundPicture(kit::Picture(QStringLiteral("ihPrint")), kit::PictureLayout::kTopLeft);
  QPalette palette = widget()->palette();
  palette.setColor(QPalette::Window, QColor(214, 224, 238));
  widget()->setPalette(palette);
  widget()->setAutoFillBackground(true);
  // shared_from_this requires the form to be held by a shared_ptr before CreateForm runs; every
  // handler below is bound to that object by name.
  auto self = shared_from_this();
  SetEvent("OnInitialize", self, "FormInitialize");
  // FormCreate runs before the controls exist, so source_ and the fonts are ready whatever the
  // later controls or handlers ask of them.
  FormCreate();

  oLabel1 = PrinterLabel(*this, QStringLiteral("Encabezado de la Impresión:"), QRect(16, 132, 400, 16));
  oEdit1 = std::make_shared<TEdit>();
  oEdit1->SetEvent("OnCreate", self, "Edit1Create");
  oEdit1->Create(*this);
  oEdit1->SetBounds(16, 150, 557, 32);
  // Edit1Create is also the edit's OnCreate handler; calling it here as well only sets the same
  // font, text and balloon again.
  Edit1Create();

  oLabel2 = PrinterLabel(*this, QStringLiteral("Predeterminada:"), QRect(16, 194, 280, 16));
  default_printer_ = kit::CreateControl<TNoEdit>(*this);
  default_printer_->SetBounds(16, 212, 300, 22);
  default_printer_->Set("nBorderStyle", Value::Integer(1));
  default_printer_->widget()->setStyleSheet(QStringLiteral("QLabel { background: white; padding-left: 3px; }"));

  oLabel3 = PrinterLabel(*this, QStringLiteral("Impresoras Disponibles:"), QRect(16, 244, 280, 16));
  oListbox1 = kit::CreateControl<TListBox>(*this);
  oListbox1->SetBounds(16, 262, 300, 116);
  oListbox1->SetBalloon(QStringLiteral("Seleccione la impresora a la que desea dirigir la impresión."));
  oListbox1->SetEvent("OnChange", self, "Listbox1Change");

  oBtnBmp3 = kit::CreateControl<TGlassBtn>(*this);
  oBtnBmp3->SetText(QStringLiteral("Configurar\nPágina"));
  oBtnBmp3->SetBounds(16, 388, 150, 46);
  oBtnBmp3->widget()->setFont(DialogFont(8, true));
  oBtnBmp3->widget()->setFocusPolicy(Qt::NoFocus);
  PaintGlassFace(oBtnBmp3->widget(), QColor(0, 0, 255), true);
  if (auto* push = qobject_cast<QAbstractButton*>(oBtnBmp3->widget())) {
    push->setIcon(kit::PictureIcon(QStringLiteral("bReEmitir")));
    push->setIconSize(QSize(24, 24));
  }
  oBtnBmp3->SetEvent("OnClick", self, "BtnBmp3Click");

  oPreliminar = kit::CreateControl<TCheckBox>(*this);
  oPreliminar->SetText(QStringLiteral("Presentación Preliminar"));
  oPreliminar->SetBounds(340, 212, 230, 20);
  oPreliminar->widget()->setFont(DialogFont(8, true));
  oPreliminar->SetBalloon(QStringLiteral("Seleccione si desea ver la vista preliminar antes de mandar la impresión."));

  oGenPDF = kit::CreateControl<TCheckBox>(*this);
  oGenPDF->SetText(QStringLiteral("Generar PDF"));
  oGenPDF->SetBounds(340, 244, 230, 20);
  oGenPDF->widget()->setFont(DialogFont(8, true));
  oGenPDF->SetEvent("OnChange", self, "GenPDFChange");

  oEdit2 = kit::CreateControl<TEdit>(*this);
  oEdit2->SetBounds(340, 268, 233, 22);
  oEdit2->SetEvent("OnCheckState", self, "Edit2CheckState");
  oEdit2->SetEvent("OnExit", self, "Edit2Exit");

  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oBtnBmp2 = MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("Imprimir"), QRect(340, 318, 233, 52), narrow);
  // "Imprimir" has no modal result of its own, so a click never closes the dialog by itself;
  // BtnBmp2Click ends it with kResultOk only after a successful print.
  oBtnBmp2->set_modal_result(kit::kResultNone);
  oBtnBmp2->SetEvent("OnClick", self, "BtnBmp2Click");
  oBtnBmp1 = MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("Cerrar"), QRect(340, 382, 233, 52), narrow);
  oBtnBmp1->set_modal_result(kit::kResultCancel);
}

void VBrowse2Printer::FormCreate() {
  // A second call, for instance through the "FormCreate" method by name, changes nothing once a
  // grid is held or a state is saved, so the state is never saved twice.
  if (state_saved_ || source_.grid != nullptr) return;
  auto parent = owner();
  source_ = OwnerBrowseSource(parent != nullptr ? Value::FromObject(parent) : Value());
  oDBBrowse1 = source_.grid;
  // The dataset is the source's own one; failing that, it is the one source_.walked_dataset()
  // answers.
  oDataSet = source_.dataset != nullptr ? source_.dataset : source_.walked_dataset();
  // A dataset grid stays on its record while the dialog walks the dataset.
  if (source_.dataset_grid() != nullptr && oDataSet != nullptr && oDataSet->data_set() != nullptr) {
    // SaveState's answer is kept so that FormDestroyed restores only a state that was really
    // saved.
    state_saved_ = oDataSet->SaveState(true);
  }
  oFont1 = PrintFont(10, true);
  oFont2 = PrintFont(8, false);
}

void VBrowse2Printer::FormDestroyed() {
  // The restore has to come before oDataSet.reset(), which drops the only reference used to reach
  // the dataset.
  if (state_saved_ && oDataSet != nullptr) oDataSet->RestoreState(true);
  state_saved_ = false;
  oDataSet.reset();
  oDBBrowse1.reset();
  source_ = BrowseSource();
  oFont1 = Value();
  oFont2 = Value();
}

void VBrowse2Printer::Closed() {
  TForm::Closed();
  FormDestroyed();
}

void VBrowse2Printer::Edit1Create() {
  if (!oEdit1 || oEdit1->widget() == nullptr) return;
  oEdit1->widget()->setFont(DialogFont(14));
  if (auto* line = qobject_cast<QLineEdit*>(oEdit1->widget())) line->setAlignment(Qt::AlignCenter);
  oEdit1->SetText(QStringLiteral("Impresión de Vista"));
  oEdit1->SetBalloon(QStringLiteral("Ingrese aqui el titulo del reporte."));
}

// Without a program printer the list and the default box stay empty. The default shows the printer
// name, two spaces and its index in parentheses, for example "<name>  (2)".
void VBrowse2Printer::FormInitialize() {
  auto printer = kit::Printer();
  if (printer == nullptr) return;
  oListbox1->SetItems(printer->printer_names());
  default_printer_->SetText(printer->printer_name() + QStringLiteral("  (") + QString::number(printer->printer_index()) +
                            QStringLiteral(")"));
  SelectCurrentPrinter();
  RequestFormState();
}

// Printer indices start at 1 and list rows at 0, so printer 3 selects row 2; Listbox1Change makes
// the reverse step.
void VBrowse2Printer::SelectCurrentPrinter() {
  auto printer = kit::Printer();
  if (printer != nullptr && oListbox1) oListbox1->Select(printer->printer_index() - 1);
}

void VBrowse2Printer::Listbox1Change() {
  auto printer = kit::Printer();
  // With no row selected the index is -1, and the printer is left unchanged.
  const int chosen = oListbox1 ? oListbox1->selected_index() : -1;
  if (printer != nullptr && chosen >= 0) printer->SelectIndex(chosen + 1);
}

// The page set-up may leave another printer current, so the list is selected again from the
// printer afterwards.
void VBrowse2Printer::BtnBmp3Click() {
  if (auto printer = kit::Printer()) PageSetup(*printer, widget());
  SelectCurrentPrinter();
}

// With no "Generar PDF" box this answers false.
bool VBrowse2Printer::Edit2CheckState() const { return oGenPDF && oGenPDF->checked(); }

void VBrowse2Printer::GenPDFChange() {
  const bool to_pdf = Edit2CheckState();
  // Unticking empties the name. Ticking proposes a name only when the edit is blank, so a name
  // already typed is kept.
  if (oEdit2 && !to_pdf) oEdit2->SetText(QString());
  // Ticked, the name is asked for at once: proposed from the title, selected, to keep or type over.
  if (oEdit2 && oEdit1 && to_pdf && oEdit2->text().trimmed().isEmpty()) oEdit2->SetText(kit::PlainFileName(oEdit1->text()));
  RequestFormState();
  if (oEdit2 && to_pdf && oEdit2->widget() != nullptr) {
    oEdit2->widget()->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(oEdit2->widget())) line->selectAll();
  }
}

// With "Generar PDF" unticked, leaving the edit is always allowed. Otherwise the trimmed name is
// checked by PdfNameRefusal, and a refusal is shown under the PDF box title before false is
// answered.
bool VBrowse2Printer::Edit2Exit() {
  if (!Edit2CheckState()) return true;
  const std::string refusal = PdfNameRefusal(TrimmedName(oEdit2->text()));
  if (refusal.empty()) return true;
  VMSGSTOP(kit::FromCp1252(refusal), kit::FromCp1252(kPdfBoxTitle));
  return false;
}

void VBrowse2Printer::SetControlsEnabled(bool enabled) {
  if (enabled) {
    ComponentsEnable();
    // Enabling is followed by RequestFormState, so the controls' state checks, such as
    // Edit2CheckState for the PDF name, are evaluated again.
    RequestFormState();
  } else {
    ComponentsDisable();
  }
}

bool VBrowse2Printer::BtnBmp2Click() {
  const bool to_pdf = Edit2CheckState();
  // The name is read before the check, and the same trimmed text later builds cPDFFile.
  const std::string name = TrimmedName(oEdit2->text());
  if (to_pdf && !Edit2Exit()) {
    if (oEdit2->widget() != nullptr) oEdit2->widget()->setFocus();
    return false;
  }
  // Neither failure path has disabled anything yet, so returning false here leaves the dialog as
  // it was.
  if (VisibleBrowseColumns(source_).empty()) {
    VMSGSTOP(kit::FromCp1252(kNoColumns));
    return false;
  }
  SetControlsEnabled(false);
  BrowsePrintOptions options;
  options.title = TrimmedName(oEdit1->text());
  options.title_font = oFont1;
  options.data_font = oFont2;
  // A PDF print always runs with preview on, whatever "Presentación Preliminar" says.
  options.preview = oPreliminar->checked() || to_pdf;
  options.auto_landscape = lAutoLand;
  auto report = BrowsePrintReport(source_, options, Value::FromObject(shared_from_this()));

  auto printer = kit::Printer();
  // The printer's own PDF switch and file are saved here and written back after the run; saved
  // values of the wrong type come back as false and "".
  const Value was_to_pdf = printer != nullptr ? printer->Get("lToPDF") : Value();
  const Value was_file = printer != nullptr ? printer->Get("cPDFFile") : Value();
  if (to_pdf && printer != nullptr) {
    // The file is the PDF folder setting, then the name, then ".PDF", so "ventas" gives
    // PdfFolderSetting() + "ventas.PDF".
    cPDFFile = PdfFolderSetting() + name + ".PDF";
    PdfFolderPath();  // made when missing; a folder that cannot be made is the writer's failure to say
    printer->Set("lToPDF", Value::Logical(true));
    printer->Set("cPDFFile", Value::Text(cPDFFile));
  }
  const bool printed = RunBrowsePrintReport(*report, source_);
  // The printer's PDF switch is the dialog's for this print only: later prints go to paper.
  if (printer != nullptr) {
    printer->Set("lToPDF", was_to_pdf.is_logical() ? was_to_pdf : Value::Logical(false));
    printer->Set("cPDFFile", was_file.is_text() ? was_file : Value::Text(""));
  }
  // On failure the controls are enabled again and the dialog stays open for another try.
  if (!printed) {
    SetControlsEnabled(true);
    return false;
  }
  // The saved path is announced only when the printer reports one written; the dialog closes with
  // kResultOk either way.
  if (to_pdf && printer != nullptr && !printer->pdf_written().isEmpty()) SayPdfSaved(printer->pdf_written());
  EndModal(kit::kResultOk);
  return true;
}
