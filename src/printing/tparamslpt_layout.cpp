// The printer parameters dialog's layout: the banner, the folder with the printers grid and the
// fonts page, the level controls and the buttons; and the grid's checked columns.

#include <QSpinBox>
#include <QTableView>

#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_image.h"
#include "printing/params_dialog_parts.h"
#include "printing/params_rows.h"
#include "printing/tparamslpt.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tglassbtn.h"
#include "screen/forms/tgroupbox.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// Row elements of the printers grid (1-based).
constexpr int kPrinterElement = 2;
// The copies and several elements are 1-based like the printer's; the columns below subtract 1 to
// index a row.
constexpr int kCopiesElement = 4;
constexpr int kSeveralElement = 7;

// The row under the grid's cursor, or null when there is no grid or no row; the columns then fall
// back to the base column's PutValue.
std::vector<Value>* CurrentRow(XArrayBrowse* grid) { return grid != nullptr ? grid->RowOf(grid->nArrayAt) : nullptr; }

// The printer cell: a typed printer that an assignment cannot carry is refused; several names
// only on a row that allows them.
class PrinterColumn : public TArrayBrwColumn {
 public:
  bool PutValue(const QString& text, QString* reason) override {
    std::vector<Value>* row = CurrentRow(grid());
    if (row == nullptr) return TArrayBrwColumn::PutValue(text, reason);
    // A missing several flag (a row shorter than 7, or a non-logical value) means a single
    // printer.
    const bool several = row->size() >= size_t(kSeveralElement) && (*row)[kSeveralElement - 1].is_logical() &&
                         (*row)[kSeveralElement - 1].logical();
    // On refusal the reason goes back to the grid and nothing is stored, so the cell keeps its
    // previous printer.
    if (!printing::IsPrinterFieldValid(text, several)) {
      if (reason != nullptr) *reason = printing::InvalidPrinterText();
      return false;
    }
    // A row too short to hold the printer element is widened first; the text is stored in code
    // page 1252 like the other rows' texts.
    if (row->size() < size_t(kPrinterElement)) row->resize(kPrinterElement);
    (*row)[kPrinterElement - 1] = Value::Text(kit::ToCp1252(text));
    return true;
  }
};

// The copies cell: 1 to 99 whatever is typed (0, nothing or text is 1).
class CopiesColumn : public TArrayBrwColumn {
 public:
  // Never refuses: whatever is typed is stored as CopiesFrom's count, after a short row is
  // widened.
  bool PutValue(const QString& text, QString* reason) override {
    std::vector<Value>* row = CurrentRow(grid());
    if (row == nullptr) return TArrayBrwColumn::PutValue(text, reason);
    if (row->size() < size_t(kCopiesElement)) row->resize(kCopiesElement);
    (*row)[kCopiesElement - 1] = Value::Integer(printing::CopiesFrom(Value::Text(kit::ToCp1252(text))));
    return true;
  }
};

// A size box inside `group` at `left`, with a range of 0 to kMaxFontSize. Its Qt parent widget
// owns it, which is why the dialog holds raw pointers to these boxes.
QSpinBox* SizeBox(kit::XControl& group, int left) {
  auto* box = new QSpinBox(group.container_widget());
  box->setGeometry(left, 20, 72, 21);
  box->setRange(0, printing::kMaxFontSize);
  box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  box->setFont(kit::MakeFont({QStringLiteral("Arial"), 9, true}));
  box->show();
  return box;
}

}  // namespace

void TParamsLPT::CreateForm() {
  // FormCreate, which runs levels_.FormCreate, comes before any control is made and before
  // levels_.Create places the level controls.
  FormCreate();
  const xbase::ObjectRef self = shared_from_this();
  SetCaption(QStringLiteral("Impresoras"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(775, 501);
  widget()->setFont(SansSerif(8));
  // Events are bound by handler name, so these names must match the ones Class registers.
  SetEvent("OnInitialize", self, "FormInitialize");
  SetEvent("OnClose", self, "FormClose");

  oBanner1 = params_dialog::MakeBanner(*this, QStringLiteral("Asignación de Impresoras"), QRect(0, 0, 775, 74));

  oFolder1 = kit::CreateControl<TTabCtrl>(*this);
  oFolder1->SetBounds(0, 74, 775, 268);
  oFolderPage1 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage1->SetText(QStringLiteral("Impresoras"));
  oFolderPage2 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage2->SetText(QStringLiteral("Fuentes"));
  CreatePrintersPage();
  CreateFontsPage();
  // Opens on the printers page, set through SetIndexQuietly.
  oFolder1->SetIndexQuietly(0);

  levels_.Create(*this, {16, 352, 378, 402, 172, 376, 400});

  oImage1 = kit::CreateControl<kit::XImage>(*this);
  oImage1->SetBounds(680, 348, 86, 78);
  oImage1->SetPicture(QStringLiteral("bPrinter77x76"));

  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  // The button panel sits at the bottom: 501 - 65 = 436, the client height less the panel's.
  oPanel1->SetBounds(0, 501 - 65, 775, 65);
  oBtnGrabar = params_dialog::MakeSaveButton(*oPanel1, QRect(320, 8, 209, 50));
  oBtnGrabar->SetEvent("OnClick", self, "Save");
  oBtnCancelar = params_dialog::MakeCloseButton(*oPanel1, QRect(543, 8, 209, 50));
  oBtnCancelar->SetEvent("OnClick", self, "BtnCancelarClick");
}

void TParamsLPT::CreatePrintersPage() {
  const xbase::ObjectRef self = shared_from_this();
  oAPrinters = kit::CreateControl<TArrayBrowse>(*oFolderPage1);
  oAPrinters->set_align(Align::kClient);
  params_dialog::SetUpGrid(*oAPrinters);
  // Element 1, the caption, is shown but can be neither edited nor tabbed into.
  auto caption = params_dialog::AddColumn(*oAPrinters, nullptr, 1, QString(), 144);
  caption->lEditable = false;
  caption->lTabStop = false;
  // Typed names go through PrinterColumn; the cell's button opens the printer choice through
  // APrintersColumn2BtnClick.
  auto printer = params_dialog::AddColumn(*oAPrinters, std::make_shared<PrinterColumn>(), kPrinterElement,
                                          QStringLiteral("Impresora Asignada"), 415);
  printer->nEditType = kit::XBrwColumn::kEditButton;
  printer->SetEvent("OnEditButton", self, "APrintersColumn2BtnClick");
  // The preview is picked from a list of "Sí" and "No"; APrintersVistaPrePostEdit still normalises
  // the cell after the edit.
  auto preview = params_dialog::AddColumn(*oAPrinters, nullptr, 3, QStringLiteral("V.Previa"), 67);
  preview->nEditType = kit::XBrwColumn::kEditList;
  preview->aEditList = {QStringLiteral("Sí"), QStringLiteral("No")};
  // The picture "99" takes at most two digits, and CopiesColumn converts what is stored through
  // CopiesFrom.
  auto copies = params_dialog::AddColumn(*oAPrinters, std::make_shared<CopiesColumn>(), kCopiesElement,
                                         QStringLiteral("Copias"), 57);
  copies->cPicture = QStringLiteral("99");
  copies->nAlignment = kit::XBrwColumn::kRight;
  // Only shows the kind's code: what it edited once went into the copies.
  auto code = params_dialog::AddColumn(*oAPrinters, nullptr, 5, QStringLiteral("Imp./Grab."), 71);
  code->nAlignment = kit::XBrwColumn::kCenter;
  code->lEditable = false;
  code->lTabStop = false;
  // One post-edit handler serves the whole grid and runs the per-column normalising; OnChange runs
  // APrintersChange.
  oAPrinters->SetEvent("OnPostEdit", self, "APrintersPostEdit");
  oAPrinters->SetEvent("OnChange", self, "APrintersChange");
  oFolderPage1->LayoutDocked();
}

// Four groups, each holding a font list and one or two size boxes; a change to any list or box
// marks the dialog changed.
void TParamsLPT::CreateFontsPage() {
  const xbase::ObjectRef self = shared_from_this();
  const QStringList choices = printing::FontChoices();
  auto group = [&](const QString& title, int top) {
    auto box = kit::CreateControl<TGroupBox>(*oFolderPage2);
    box->SetText(title);
    box->SetBounds(16, top, 718, 54);
    box->widget()->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    return box;
  };
  auto label = [&](kit::XControl& parent, const QString& text, int left) {
    auto made = kit::CreateControl<kit::XLabel>(parent);
    made->SetText(text);
    made->SetBounds(left, 23, 56, 16);
    // Labels are kept in labels_, so they live as long as the dialog.
    labels_.push_back(made);
  };
  auto font_list = [&](kit::XControl& parent) {
    label(parent, QStringLiteral("Nombre:"), 16);
    auto list = kit::CreateControl<TComboBox>(parent);
    list->SetBounds(72, 20, 260, 21);
    list->SetItems(choices);
    list->SetEvent("OnChange", self, "AnyChanged");
    return list;
  };
  auto size_box = [&](kit::XControl& parent, const QString& text, int left) {
    label(parent, text, left);
    QSpinBox* box = SizeBox(parent, left + 60);
    // The connection holds a weak reference: a box signal after the dialog is gone does nothing
    // instead of reaching a destroyed dialog.
    std::weak_ptr<xbase::Object> weak = weak_from_this();
    QObject::connect(box, &QSpinBox::valueChanged, box, [weak] {
      if (auto dialog = std::static_pointer_cast<TParamsLPT>(weak.lock())) dialog->AnyChanged();
    });
    return box;
  };
  // The tops 8, 68, 128 and 184 stack the 54-high groups down the page.
  oGroupBox7 = group(QStringLiteral("Encabezados"), 8);
  oCBxFontTitulo = font_list(*oGroupBox7);
  oTituloSize = size_box(*oGroupBox7, QStringLiteral("Tamaño:"), 360);
  oGroupBox8 = group(QStringLiteral("Estandar (Normal)"), 68);
  oCBxFontStd = font_list(*oGroupBox8);
  oStdHeight = size_box(*oGroupBox8, QStringLiteral("Alto:"), 360);
  oStdWidth = size_box(*oGroupBox8, QStringLiteral("Ancho:"), 520);
  oGroupBox9 = group(QStringLiteral("Titulos"), 128);
  oCBxFontBold = font_list(*oGroupBox9);
  oBoldSize = size_box(*oGroupBox9, QStringLiteral("Tamaño:"), 360);
  oGroupBox10 = group(QStringLiteral("Partidas:"), 184);
  oCBxFontBody = font_list(*oGroupBox10);
  oBodyHeight = size_box(*oGroupBox10, QStringLiteral("Alto:"), 360);
  oBodyWidth = size_box(*oGroupBox10, QStringLiteral("Ancho:"), 520);
}
