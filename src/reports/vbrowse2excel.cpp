/*
 * Builds the dialog that exports the owner's browse grid to a spreadsheet workbook and exposes its
 * dataset, grid, record number and workbook object as script properties. CreateForm lays out the
 * title and file-name edits, a progress group and the Export and Stop buttons, and calls
 * FormCreate. FormCreate finds the grid and dataset through OwnerBrowseSource and may save the
 * dataset's state. FormInitialize opens the workbook object and closes the dialog when no
 * application is found. ExportarClick runs the export with progress, and FormDestroyed, run from
 * Closed and the destructor, restores the saved state and ends the workbook.
 */
#include "reports/vbrowse2excel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_bevel.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_image.h"
#include "platform/kit/grid/x_browse.h"
#include "reports/browse_sheet_export.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/tdataset.h"
#include "screen/data/vexcel.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"

namespace {

using xbase::Value;

QFont ExcelDialogFont(double points, bool bold = false) {
  return kit::MakeFont({QStringLiteral("MS Sans Serif"), points, bold});
}

}  // namespace

VBrowse2Excel::VBrowse2Excel() : TForm(Kind::kDialog, Class()) {}

// A second FormDestroyed call finds nothing left to restore or end, since the first one clears the
// flag and pointers.
VBrowse2Excel::~VBrowse2Excel() { FormDestroyed(); }

std::shared_ptr<const xbase::ClassInfo> VBrowse2Excel::Class() {
  static const auto info = [] {
    using Self = VBrowse2Excel;
    xbase::ClassBuilder<Self> b("VBROWSE2EXCEL", TForm::Class());
    // The object properties are read-only and answer nil when the pointer is empty; only nRecNo
    // can be written.
    b.Property("oDataSet", xbase::MemberType::kAny,
               [](const Self& self) { return self.oDataSet ? Value::FromObject(self.oDataSet) : Value(); }, nullptr);
    b.Property("oDBBrowse1", xbase::MemberType::kAny,
               [](const Self& self) { return self.oDBBrowse1 ? Value::FromObject(self.oDBBrowse1) : Value(); }, nullptr);
    b.Property("nRecNo", xbase::MemberType::kAny, [](const Self& self) { return self.nRecNo; },
               [](Self& self, const Value& value) { self.nRecNo = value; });
    b.Property("oExcel", xbase::MemberType::kAny,
               [](const Self& self) { return self.oExcel ? Value::FromObject(self.oExcel) : Value(); }, nullptr);
    // Wraps a member function without arguments as a script method that answers nil.
    auto handler = [](void (Self::*method)()) {
      return [method](xbase::Object& self, std::span<const Value>) {
        (static_cast<Self&>(self).*method)();
        return Value();
      };
    };
    b.Method("FormCreate", handler(&Self::FormCreate));
    b.Method("FormInitialize", handler(&Self::FormInitialize));
    b.Method("FormDestroyed", handler(&Self::FormDestroyed));
    b.Method("ExportarClick", [](xbase::Object& self, std::span<const Value>) {
      // The export result comes back to the script as a logical.
      return Value::Logical(static_cast<Self&>(self).ExportarClick());
    });
    return b.Build();
  }();
  return info;
}

void VBrowse2Excel::CreateForm() {
  SetCaption(QStringLiteral("Exportar datos a Excel"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(597, 410);
  widget()->setFont(ExcelDialogFont(8));
  auto self = shared_from_this();
  // OnInitialize is bound to FormInitialize by name, while FormCreate is called directly here,
  // before the controls exist.
  SetEvent("OnInitialize", self, "FormInitialize");
  FormCreate();

  oBevel1 = kit::CreateControl<kit::XBevel>(*this);
  oBevel1->SetBorder(kit::XBevel::Border::kLowered);
  oBevel1->SetBounds(10, 10, 577, 150);

  oLabel1 = MakeMsgLabel(*this, QStringLiteral("Enabezado:"), QRect(24, 24, 300, 16), Qt::AlignLeft | Qt::AlignVCenter, false);
  oLabel1->widget()->setFont(ExcelDialogFont(8, true));
  oTitlExcelBook = kit::CreateControl<TEdit>(*this);
  oTitlExcelBook->SetBounds(24, 42, 549, 34);
  oTitlExcelBook->widget()->setFont(ExcelDialogFont(14));
  if (auto* line = qobject_cast<QLineEdit*>(oTitlExcelBook->widget())) line->setAlignment(Qt::AlignCenter);
  oTitlExcelBook->SetText(QStringLiteral("Datos Exportados"));
  oTitlExcelBook->SetBalloon(QStringLiteral("Encabezado de la hoja de datos."));

  oLabel2 = MakeMsgLabel(*this, QStringLiteral("Archivo Destino:"), QRect(24, 100, 300, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         false);
  oLabel2->widget()->setFont(ExcelDialogFont(8, true));
  oExcelFileName = kit::CreateControl<TEdit>(*this);
  oExcelFileName->SetBounds(24, 118, 549, 24);
  oExcelFileName->SetText(QStringLiteral("Exportados"));
  oExcelFileName->SetBalloon(QStringLiteral("Ingrese el nombre del archivo destino."));

  oGroupBox1 = kit::CreateControl<kit::XGroupBox>(*this);
  oGroupBox1->SetText(QStringLiteral("Avance"));
  oGroupBox1->SetBounds(10, 178, 577, 110);
  oGroupBox1->widget()->setFont(ExcelDialogFont(8, true));
  auto picture = kit::CreateControl<kit::XImage>(*oGroupBox1);
  picture->SetPicture(QStringLiteral("bVistaExcel26"));
  picture->SetBounds(16, 40, 32, 32);
  oProgressBar1 = kit::CreateControl<TProgressBar>(*oGroupBox1);
  oProgressBar1->SetBounds(60, 44, 500, 24);
  oProgressBar1->SetValue(0);
  oProgressBar1->widget()->setFont(ExcelDialogFont(8));

  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  oPanel1->SetBounds(0, 330, 597, 80);
  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oBtnBmp1 = MakeMsgButton(*oPanel1, MsgButtonKind::kAccept, QStringLiteral("Exportar"), QRect(303, 12, 136, 56), narrow);
  // The Export button does not close the dialog by itself; ExportarClick calls EndModal only after
  // a successful export.
  oBtnBmp1->set_modal_result(kit::kResultNone);
  SetButtonPicture(*oBtnBmp1, QStringLiteral("bVistaExcel24"));
  oBtnBmp1->SetEvent("OnClick", self, "ExportarClick");
  oBtnBmp2 = MakeMsgButton(*oPanel1, MsgButtonKind::kCancel, QStringLiteral("Detener"), QRect(447, 12, 136, 56), narrow);
  // Stop closes the dialog with a cancel result.
  oBtnBmp2->set_modal_result(kit::kResultCancel);
  SetButtonPicture(*oBtnBmp2, QStringLiteral("bCerrar"));
}

void VBrowse2Excel::FormCreate() {
  // Runs once: a saved state or a grid already found makes later calls return at once.
  if (state_saved_ || source_.grid != nullptr) return;
  auto parent = owner();
  source_ = OwnerBrowseSource(parent != nullptr ? Value::FromObject(parent) : Value());
  oDBBrowse1 = source_.grid;
  // The dataset comes from the source directly or, failing that, from walked_dataset().
  oDataSet = source_.dataset != nullptr ? source_.dataset : source_.walked_dataset();
  // State is saved only for a dataset-backed grid whose dataset has an open data set; state_saved_
  // tells FormDestroyed whether to restore it.
  if (source_.dataset_grid() != nullptr && oDataSet != nullptr && oDataSet->data_set() != nullptr) {
    state_saved_ = oDataSet->SaveState(true);
  }
}

void VBrowse2Excel::FormInitialize() {
  oExcel = std::make_shared<vExcel>();
  oExcel->New();
  // When an application is available nothing more happens; otherwise the user is told and the
  // dialog is closed.
  if (oExcel->application() != nullptr) return;
  VMSGINFO(QStringLiteral("No cuenta con el programa EXCEL.\r\nCorrija y vuelva a Intentar."));
  // Closed once its own loop runs (the dialog is not shown yet).
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  // A zero-delay timer defers EndModal until the dialog's own loop runs, and the weak pointer
  // skips the call when the form is already gone.
  QTimer::singleShot(0, widget(), [weak] {
    if (auto self = weak.lock()) static_cast<VBrowse2Excel&>(*self).EndModal(kit::kResultCancel);
  });
}

void VBrowse2Excel::FormDestroyed() {
  if (state_saved_ && oDataSet != nullptr) oDataSet->RestoreState(true);
  state_saved_ = false;
  oDataSet.reset();
  oDBBrowse1.reset();
  source_ = BrowseSource();
  // End runs before the pointer is dropped.
  if (oExcel != nullptr) oExcel->End();
  oExcel.reset();
}

void VBrowse2Excel::Closed() {
  TForm::Closed();
  FormDestroyed();
}

bool VBrowse2Excel::ExportarClick() {
  // Without an open application it returns false before touching any control.
  if (oExcel == nullptr || oExcel->application() == nullptr) return false;
  ComponentsDisable();
  // The row count is capped at INT32_MAX to fit the progress range, and the range is at least 1,
  // so an empty browse still gives a valid bar.
  const int rows = int(std::min<uint64_t>(BrowseRowCount(source_), uint64_t(INT32_MAX)));
  oProgressBar1->SetRange(std::max(rows, 1));
  oProgressBar1->SetValue(0);
  bool exported = false;
  {
    // The busy cursor lasts only for the enclosing block, ending before the controls are enabled
    // again.
    kit::BusyCursor busy;
    int done = 0;
    // A workbook that no program can show is kept under the name of "Archivo Destino".
    oExcel->cBookTarget = kit::ToCp1252(oExcelFileName->text().trimmed());
    // Each callback advances the bar and processes pending events, so the dialog repaints during a
    // long export.
    exported = ExportBrowseToSheet(*oExcel, source_, kit::ToCp1252(oTitlExcelBook->text()), [this, &done] {
      oProgressBar1->SetValue(++done);
      QApplication::processEvents();
    });
  }
  ComponentsEnable();
  // After any attempt, failed or not, the title and file-name edits stay disabled while the other
  // controls come back.
  oTitlExcelBook->SetEnabled(false);
  oExcelFileName->SetEnabled(false);
  // Only a successful export closes the dialog with OK; a failure leaves it open.
  if (!exported) return false;
  EndModal(kit::kResultOk);
  return true;
}
