// The frame both fund query windows share: the explorer bar with the criteria and the options,
// the grid, the clones, the enabling of the date pickers and the report of the grid's rows.

#include "funds/fund_query_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QFile>
#include <QFontMetricsF>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "funds/fund_period.h"
#include "funds/shared_tables.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_bevel.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/print/x_font.h"
#include "platform/kit/sheet/desktop_opener.h"
#include "platform/kit/sheet/workbook_files.h"
#include "platform/xbase/dates.h"
#include "reports/tarrayreport.h"
#include "reports/tprinter.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tdatepicker.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vexcel.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/tgroupbox.h"
#include "screen/forms/toptionitem.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// Sets the objectName only when both the control and its widget exist. A missing control or a
// control without a window is skipped quietly.
template <class T>
void NameQueryControl(const std::shared_ptr<T>& control, const char* name) {
  if (control && control->widget() != nullptr) control->widget()->setObjectName(QLatin1String(name));
}

// Takes the first of these that is a date: the result of calling the bFechadeTrabajo block (when
// that setting is a block), or else the dFechadeTrabajo setting. If bFechadeTrabajo is a block
// whose result is not a date, dFechadeTrabajo is never consulted and the system's today is used.
xbase::Date WorkingDate() {
  const Value working = OptionalSetting("bFechadeTrabajo");
  const Value today = working.is_block() ? working.block().Call({}) : OptionalSetting("dFechadeTrabajo");
  return today.is_date() ? today.date() : xbase::Today();
}

// Builds a new array with one text value per string, in the given order. RunReport uses it for the
// report's title lines.
Value TextList(const std::vector<std::string>& texts) {
  Value list = Value::NewArray();
  for (const std::string& text : texts) list.array().push_back(Value::Text(text));
  return list;
}

// Makes an 8-point Arial report font. RunReport puts the bold one first and the regular one
// second, so the report's font indexes depend on that order.
Value ReportFont(bool bold) {
  auto font = std::make_shared<kit::XFont>();
  font->Set("cFaceName", Value::Text("Arial"));
  font->Set("nSize", Value::Integer(8));
  font->Set("lBold", Value::Logical(bold));
  return Value::FromObject(font);
}

// A column of the query grids: an amount column's empty text (an income row's expense, say)
// shows blank rather than through the amount's picture.
class QueryColumn : public TArrayBrwColumn {
 public:
  // An empty text also counts as blank, because find_first_not_of returns npos on it. Any value
  // that is not text, and any text with one non-blank character, goes through the column's picture
  // as usual.
  QString DisplayText(const Value& value) const override {
    if (value.is_text() && value.text().find_first_not_of(' ') == std::string::npos) return QString();
    return TArrayBrwColumn::DisplayText(value);
  }
};

}  // namespace

// Every fund query window is an MDI child of the main frame.
FundQueryWindow::FundQueryWindow(std::shared_ptr<const xbase::ClassInfo> info) : TForm(Kind::kMdiChild, std::move(info)) {}

FundQueryWindow::~FundQueryWindow() = default;

std::shared_ptr<const xbase::ClassInfo> FundQueryWindow::Class() {
  using Self = FundQueryWindow;
  // Built once per process. Each SetEvent in BuildLayout names one of these methods, so renaming a
  // handler here breaks its control's event. FechaFinCheckState and ReportCorte are wrapped so
  // that they return logical values.
  static const auto info =
      xbase::ClassBuilder<Self>("FUNDQUERYWINDOW", TForm::Class())
          .Method("FormCreate", HandlerMethod(&Self::FormCreate))
          .Method("FormInitialize", HandlerMethod(&Self::FormInitialize))
          .Method("SalirClick", HandlerMethod(&Self::SalirClick))
          .Method("FechaCreate", HandlerMethod(&Self::FechaCreate))
          .Method("CbxCicloChange", HandlerMethod(&Self::CbxCicloChange))
          .Method("FechaFinCheckState",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<Self&>(self).FechaFinCheckState());
                  })
          .Method("BtnBuscarClick", HandlerMethod(&Self::BtnBuscarClick))
          .Method("BtnExcelClick", HandlerMethod(&Self::BtnExcelClick))
          .Method("BtnImprimirClick", HandlerMethod(&Self::BtnImprimirClick))
          .Method("ReportCorte",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // Only a logical true as the last argument exports. For example, no arguments,
                    // a trailing .F., or a trailing number all print.
                    const bool to_excel = !args.empty() && args.back().is_logical() && args.back().logical();
                    return Value::Logical(static_cast<Self&>(self).ReportCorte(to_excel));
                  })
          .Build();
  return info;
}

// Checks the three shared tables the queries read; the answer is the text of the stop box, or
// nullopt.
std::optional<std::string> FundQueryWindow::MissingTable() {
  return funds::MissingTable(
      {{"oDBFFondoFMovimientos", "FondFMov"}, {"oDBFFondoFijo", "FondFijo"}, {"oDBFConceptos", "Concepto"}});
}

// --- Layout ---

void FundQueryWindow::BuildLayout(const QString& caption, int width, int height, const QString& query_title,
                                  int box_height, const std::vector<Column>& columns) {
  // The window's own shared pointer is the target of every event bound below. FormCreate runs
  // here, before any control exists, so the clones are in place before the first search.
  auto self = shared_from_this();
  SetCaption(caption);
  SetClientSize(width, height);
  widget()->setFont(SansSerif(8));
  SetEvent("OnInitialize", self, "FormInitialize");
  FormCreate();

  // A 6-pixel strip across the top of the window, above the explorer bar and the grid.
  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  oPanel1->set_align(Align::kTop);
  oPanel1->SetBounds(0, 0, width, 6);
  NameQueryControl(oPanel1, "oPanel1");

  oExplorerBar1 = kit::CreateControl<TExplorerBar>(*this);
  oExplorerBar1->set_align(Align::kLeft);
  oExplorerBar1->SetWidth(200);
  NameQueryControl(oExplorerBar1, "oExplorerBar1");
  // The criteria box is fixed at 176 pixels wide. It enters the explorer bar's section only when
  // that section has a frame with a vertical layout; otherwise it stays unplaced.
  auto query_list = std::make_shared<kit::XOptionList>();
  query_list->Create(*oExplorerBar1, query_title);
  oGroupBox1 = kit::CreateControl<TGroupBox>(*oExplorerBar1);
  oGroupBox1->SetBounds(0, 0, 176, box_height);
  NameQueryControl(oGroupBox1, "oGroupBox1");
  if (query_list->frame() != nullptr && oGroupBox1->widget() != nullptr) {
    if (auto* layout = qobject_cast<QVBoxLayout*>(query_list->frame()->layout())) {
      oGroupBox1->widget()->setMinimumSize(176, box_height);
      oGroupBox1->widget()->setMaximumWidth(176);
      layout->addWidget(oGroupBox1->widget());
    }
  }

  oLabel2 = CriteriaLabel("oLabel2", QStringLiteral("Inicial:"), 12);
  oFechaIni = std::make_shared<TDatePicker>();
  oFechaIni->Create(*oGroupBox1);
  oFechaIni->SetBounds(66, 10, 102, 22);
  NameQueryControl(oFechaIni, "oFechaIni");
  oCbxCiclo = kit::CreateControl<TCheckBox>(*oGroupBox1);
  oCbxCiclo->SetText(QStringLiteral("Final:"));
  oCbxCiclo->SetBounds(8, 38, 58, 22);
  oCbxCiclo->widget()->setFont(SansSerif(8, true));
  // Ticking or unticking "Final:" re-runs the enabling, which asks FechaFinCheckState whether the
  // end picker may be used.
  oCbxCiclo->SetEvent("OnChange", self, "CbxCicloChange");
  NameQueryControl(oCbxCiclo, "oCbxCiclo");
  oFechaFin = std::make_shared<TDatePicker>();
  oFechaFin->Create(*oGroupBox1);
  oFechaFin->SetBounds(66, 38, 102, 22);
  oFechaFin->SetEvent("OnCheckState", self, "FechaFinCheckState");
  NameQueryControl(oFechaFin, "oFechaFin");
  // Runs after both pickers exist, so that both start on the working date.
  FechaCreate();

  // A divider under the dates.
  oSplitter1 = kit::CreateControl<kit::XBevel>(*oGroupBox1);
  oSplitter1->SetBorder(kit::XBevel::Border::kLowered);
  oSplitter1->SetBounds(8, 68, 160, 2);
  oSplitter1->SetEnabled(false);
  NameQueryControl(oSplitter1, "oSplitter1");

  oBtnBuscar = kit::CreateControl<TGlassBtn>(*oGroupBox1);
  oBtnBuscar->SetText(QStringLiteral("&Buscar"));
  // The button sits at the bottom of the criteria box. Its top is box_height - 52 and its height
  // is 42, which leaves 10 pixels under it: with box_height 200 it spans 148 to 190.
  oBtnBuscar->SetBounds(8, box_height - 52, 160, 42);
  oBtnBuscar->widget()->setFont(SansSerif(14, true));
  oBtnBuscar->widget()->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; border: 1px solid rgb(0, 100, 0); background: qlineargradient(x1:0, y1:0,"
      " x2:0, y2:1, stop:0 rgb(144, 238, 144), stop:0.45 rgb(0, 128, 0), stop:1 rgb(0, 100, 0)); }"
      " QPushButton:disabled { color: rgb(200, 220, 200); background: rgb(120, 160, 120); }"));
  SetButtonPicture(*oBtnBuscar, QStringLiteral("bGastos32_256"));
  oBtnBuscar->SetEvent("OnClick", self, "BtnBuscarClick");
  NameQueryControl(oBtnBuscar, "oBtnBuscar");

  oOptionList2 = std::make_shared<kit::XOptionList>();
  oOptionList2->Create(*oExplorerBar1, QStringLiteral("Opciones"));
  oOptionList2->SetImageSize(24, 24);
  const struct {
    const char* text;
    const char* picture;
    const char* handler;
  } options[] = {{"Imprimir", "bPrinter24", "BtnImprimirClick"},
                 {"Exportar a Excel", "bVistaExcel24", "BtnExcelClick"},
                 {"Cerrar", "bCerrar", "SalirClick"}};
  // Each option's picture is added to the list's images, and the returned index becomes the item's
  // image. The handler name is resolved through Class().
  for (const auto& option : options) {
    const int image = oOptionList2->image_list().Add(QLatin1String(option.picture), kit::PictureIcon(option.picture));
    auto item = std::make_shared<TOptionItem>();
    item->Create(*oOptionList2, QString::fromUtf8(option.text));
    item->SetImage(image);
    item->SetEvent("OnClick", self, option.handler);
  }

  oArrayBrowse1 = kit::CreateControl<TArrayBrowse>(*this);
  oArrayBrowse1->set_align(Align::kClient);
  oArrayBrowse1->SetDividers(2, 2);
  oArrayBrowse1->nMarqueeStyle = 4;
  oArrayBrowse1->nClrAltBack = QColor(220, 218, 211);
  oArrayBrowse1->lAllowEdit = false;
  oArrayBrowse1->lAllowColHiding = false;
  oArrayBrowse1->lRecordSelector = false;
  if (QTableView* view = oArrayBrowse1->view()) view->verticalHeader()->setVisible(false);
  NameQueryControl(oArrayBrowse1, "oArrayBrowse1");
  if (oArrayBrowse1->widget() != nullptr) oArrayBrowse1->widget()->setFocusPolicy(Qt::ClickFocus);
  // Columns map to row elements 1..n in the order given. For example, the third spec shows row[2],
  // because FitColumns subtracts one from nArrayCol.
  int element = 0;
  for (const Column& spec : columns) {
    auto column = std::make_shared<QueryColumn>();
    oArrayBrowse1->AddCol(column, false);
    column->cHeader = QString::fromUtf8(spec.header);
    column->cPicture = QString::fromUtf8(spec.picture);
    column->nAlignment = spec.alignment;
    column->nWidth = spec.width;
    column->nArrayCol = ++element;
  }
  // The grid starts with no rows until the first search.
  oArrayBrowse1->SetArray({});
  oArrayBrowse1->UpdateColumns();
}

std::shared_ptr<kit::XLabel> FundQueryWindow::CriteriaLabel(const char* name, const QString& text, int top) {
  // Draws on oGroupBox1, so it must be called only after BuildLayout has created the box. Each
  // label is 76x18 at the box's left edge.
  auto label = MakeMsgLabel(*oGroupBox1, text, QRect(8, top, 76, 18), Qt::AlignLeft | Qt::AlignVCenter, false);
  label->widget()->setFont(SansSerif(8, true));
  NameQueryControl(label, name);
  return label;
}

// --- Handlers ---

void FundQueryWindow::FormCreate() {
  // Each window works on its own clones. A clone that is not available stays null, and the concept
  // clone is switched to the tag FondoFijo only when it exists.
  auto self = shared_from_this();
  oDataSet = funds::CloneOf("oDBFFondoFMovimientos", self);
  oDBFFondosFijos = funds::CloneOf("oDBFFondoFijo", self);
  oDBFParams = funds::CloneOf("oDBFParams", self);
  oDBFConceptos = funds::CloneOf("oDBFConceptos", self);
  if (oDBFConceptos) oDBFConceptos->OrdSetFocus(Value::Text("FondoFijo"), {}, false, false);
}

void FundQueryWindow::FormInitialize() {
  // The first column shows only when lMultiAlmacenes is a logical true; a missing or non-logical
  // setting hides it. The call to CbxCicloChange then sets the end picker's first enabling.
  const Value multi = OptionalSetting("lMultiAlmacenes");
  if (oArrayBrowse1 && !oArrayBrowse1->aCols().empty()) {
    oArrayBrowse1->aCols().front()->lVisible = multi.is_logical() && multi.logical();
    oArrayBrowse1->UpdateColumns();
  }
  CbxCicloChange();
}

void FundQueryWindow::SalirClick() { Close(); }

void FundQueryWindow::FechaCreate() {
  const xbase::Date today = WorkingDate();
  if (oFechaIni) oFechaIni->SetDate(today);
  if (oFechaFin) oFechaFin->SetDate(today);
}

void FundQueryWindow::CbxCicloChange() {
  // Asks for a fresh state both for the form and for the criteria box's controls, so that the end
  // picker follows the check box.
  RequestFormState();
  if (oGroupBox1) oGroupBox1->RequestStateTree();
}

bool FundQueryWindow::FechaFinCheckState() const { return oCbxCiclo && oCbxCiclo->checked(); }

funds::QueryRange FundQueryWindow::CriteriaRange() const {
  funds::QueryRange range;
  if (oFechaIni) {
    // Commit comes first, so a date still being typed in the picker is the one read. Without a
    // start picker, the range keeps the default start date.
    oFechaIni->Commit();
    range.start = oFechaIni->date();
  }
  // The end is set only while "Final:" is ticked; otherwise the range is a single day.
  if (FechaFinCheckState() && oFechaFin) {
    oFechaFin->Commit();
    range.end = oFechaFin->date();
  }
  return range;
}

// --- The grid ---

void FundQueryWindow::ShowRows(funds::QueryRows rows) {
  // The rows are fitted before the refresh, so the first paint already has the final widths.
  oArrayBrowse1->SetArray(std::move(rows));
  FitColumns();
  oArrayBrowse1->Refresh(true);
  oArrayBrowse1->GoTop();
}

// Each visible column as wide as its header or widest text, with the room the view's cells keep
// on both sides of their text (the style's text margin). A text's width is the sum of its
// characters' advances in fractions of a pixel (kerning aside, which the margin covers), each
// character measured once, so that a search of many rows fits its columns in one pass: whole
// pixels per character would fall short on an amount padded by its picture's blanks, and the
// view would cut it to "400....".
void FundQueryWindow::FitColumns() {
  QTableView* view = oArrayBrowse1->view();
  const QFontMetricsF metrics(view != nullptr ? view->font() : widget()->font());
  const QStyle* style = view != nullptr ? view->style() : widget()->style();
  // The room each cell keeps on either side of its text: the style's focus-frame margin plus one
  // pixel.
  const int text_margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  // Advances of the characters below 256 are cached, with -1 meaning not yet measured. Characters
  // from 256 up are measured each time they appear.
  std::array<double, 256> latin{};
  latin.fill(-1);
  auto width_of = [&](const QString& text) {
    double width = 0;
    for (const QChar c : text) {
      const char16_t code = c.unicode();
      if (code >= latin.size()) {
        width += metrics.horizontalAdvance(c);
        continue;
      }
      if (latin[code] < 0) latin[code] = metrics.horizontalAdvance(c);
      width += latin[code];
    }
    return width;
  };
  for (const auto& base : oArrayBrowse1->aCols()) {
    auto* column = dynamic_cast<XArrayBrwColumn*>(base.get());
    if (column == nullptr || !column->lVisible) continue;
    // nArrayCol values of zero or less are clamped to element 0.
    const size_t element = size_t(std::max(column->nArrayCol, 1)) - 1;
    // The header's width plus 16 pixels is the least a column gets, even with no rows.
    double widest = metrics.horizontalAdvance(column->cHeader) + 16;
    for (const std::vector<Value>& row : oArrayBrowse1->aArrayData) {
      // Rows too short to have this column's element are skipped.
      if (element < row.size()) widest = std::max(widest, width_of(column->DisplayText(row[element])));
    }
    // Example: the widest text measures 83.4 and the margin is 3, so the width is 84 + 6 + 8 = 98
    // pixels.
    column->nWidth = int(std::ceil(widest)) + 2 * text_margin + 8;
  }
  oArrayBrowse1->UpdateColumns();
}

// --- The report ---

bool FundQueryWindow::RunReport(bool lToExcel, const ReportSetup& setup) {
  // Only the printer part of the LPT_Cortes setting is used.
  const std::string printer = funds::ReadVoucherPrinter(OptionalSetting("LPT_Cortes")).printer;
  auto report = std::make_shared<TArrayReport>();
  report->New(SelfValue());
  report->aHeader = Value::NewArray();
  report->aHeader.array() = setup.header;
  report->aTitle = TextList(setup.titles);
  report->aFonts = Value::NewArray();
  report->aFonts.array() = {ReportFont(true), ReportFont(false)};
  report->lPreview = true;
  report->cJobName = setup.job;
  report->lAutoLand = true;
  report->oDBBrowse = Value::FromObject(oArrayBrowse1);
  auto device = std::make_shared<TPrinter>();
  // The printer object is given to the report before Create only when the setup asks for it. It is
  // always in place after Create, so Run uses this device either way.
  if (setup.device_before_create) report->oDevice = Value::FromObject(device);
  report->Create();
  report->oDevice = Value::FromObject(device);
  // A printer that is not installed keeps the one selected.
  (void)device->PrinterName(kit::FromCp1252(printer));
  report->lToExcel = lToExcel;
  // Kept before the run, so last_device() answers even when the run fails. The hook then sees the
  // device after its printer name is set.
  last_device_ = device;
  if (device_hook_) device_hook_(*device);
  QString reason;
  // Printing, and exporting when a program can show workbooks, both run the report straight away.
  // Only an export without such a program goes on to write a kept file.
  if (!lToExcel || kit::sheet::Opener().Available(&reason)) return report->Run();
  // No program shows workbooks: the workbook goes to a file of its own, and the user is told where.
  const QString folder = KeptWorkbookFolder();
  const QString path = kit::sheet::NewWorkbookFile(folder, kit::FromCp1252(setup.job), &reason);
  // When no new file can be made, the user sees the folder and the reason, and nothing is run.
  if (path.isEmpty()) {
    VMSGSTOP(kit::sheet::WriteFailureText(folder, reason));
    return false;
  }
  report->excel_target = kit::ToCp1252(path);
  // A failed run removes the file it may have started, so no partial workbook is left in the kept
  // folder.
  if (!report->Run()) {
    QFile::remove(path);
    return false;
  }
  SayWorkbookKept(path);
  return true;
}
