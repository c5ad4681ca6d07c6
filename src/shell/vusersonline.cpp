/*
 * Shows the user accounts in a grid, with one login or logout picture per row and the logged-in
 * and absent counts in a panel below it. CreateForm builds the controls and binds OnInitialize,
 * the timer's OnTimer and the Log column's OnGetData to methods by name. Those names must match
 * the entries that Class registers. FormInitialize fills the grid once and then starts the timer.
 * On each tick, shell::MergeUserRows merges a fresh probe into the grid's own array, and the two
 * counts are written into the green and red labels.
 */
#include "shell/vusersonline.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "platform/kit/app/font_map.h"
#include "platform/kit/app/x_timer.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_image.h"
#include "platform/kit/forms/x_imagelist.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// Timer period in milliseconds, so the grid and the counts are refreshed every 2 seconds while the
// timer runs.
constexpr int kRefreshMs = 2000;

// Makes a 110x24 plain-text label with the given colour and point size. It reads "00000" until
// UpdateUsers writes a count into it. With plain text, a value is never taken as rich text.
std::shared_ptr<kit::XLabel> CountLabel(kit::XControl& parent, int left, int top, const QString& colour, double points) {
  auto label = kit::CreateControl<kit::XLabel>(parent);
  label->SetBounds(left, top, 110, 24);
  // qobject_cast gives null when the widget is not a QLabel, and the label then keeps its default
  // font and colour.
  if (auto* text = qobject_cast<QLabel*>(label->widget())) {
    text->setTextFormat(Qt::PlainText);
    text->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), points}));
    text->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour));
  }
  label->SetText(QStringLiteral("00000"));
  return label;
}

// Makes a 19x19 picture, the same size as the grid's icons.
std::shared_ptr<kit::XImage> Picture(kit::XControl& parent, const QString& name, int left, int top) {
  auto image = kit::CreateControl<kit::XImage>(parent);
  image->SetBounds(left, top, 19, 19);
  image->SetPicture(name);
  return image;
}

}  // namespace

VUsersOnLine::VUsersOnLine() : TForm(Kind::kDialog, Class()) {}

// oTimer1 is null when CreateForm never ran, hence the check.
VUsersOnLine::~VUsersOnLine() {
  if (oTimer1) oTimer1->Stop();
}

std::shared_ptr<const xbase::ClassInfo> VUsersOnLine::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  // Built once as a function-local static and shared by every instance. The method names here are
  // the texts that SetEvent uses in CreateForm, so renaming an entry leaves its event unbound.
  static const auto info =
      xbase::ClassBuilder<VUsersOnLine>("VUSERSONLINE", TForm::Class())
          .Method("FormInitialize", HandlerMethod(&VUsersOnLine::FormInitialize))
          .Method("Timer1Timer", HandlerMethod(&VUsersOnLine::Timer1Timer))
          .Method("UpdateUsers", HandlerMethod(&VUsersOnLine::UpdateUsers))
          .Method("ABUsersGetData", HandlerMethod(&VUsersOnLine::ABUsersGetData))
          .Method("ABUsersColumn2GetData", [](O& o, Args) { return static_cast<VUsersOnLine&>(o).ABUsersColumn2GetData(); })
          .Method("ABUsersColumn3GetData", [](O& o, Args) { return static_cast<VUsersOnLine&>(o).ABUsersColumn3GetData(); })
          .Method("ABUsersColumn4GetData", [](O& o, Args) { return static_cast<VUsersOnLine&>(o).ABUsersColumn4GetData(); })
          .Build();
  return info;
}

void VUsersOnLine::CreateForm() {
  // shared_from_this requires the form to be owned by a shared_ptr by the time CreateForm runs.
  const xbase::ObjectRef me = shared_from_this();
  SetCaption(QStringLiteral("Usuarios Conectados"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(395, 340);
  widget()->setFont(SansSerif(8));
  SetEvent("OnInitialize", me, "FormInitialize");

  // The timer is only configured here; FormInitialize starts it after the first fill.
  oTimer1 = std::make_shared<kit::XTimer>();
  oTimer1->SetInterval(kRefreshMs);
  oTimer1->SetEvent("OnTimer", me, "Timer1Timer");

  oABUsers = kit::CreateControl<TArrayBrowse>(*this);
  oABUsers->SetBounds(0, 0, 395, 298);
  oABUsers->set_align(Align::kTop);
  oABUsers->view()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 10}));
  oABUsers->oImageList = std::make_shared<kit::XImageList>();
  // The order of this list matters, because the integers returned by the GetData methods (1, 2, 3)
  // pick login, logout and flag_red_19_256 by position.
  for (const char* name : {"login", "logout", "flag_red_19_256"}) {
    oABUsers->oImageList->Add(QString::fromLatin1(name), kit::PictureIcon(QString::fromLatin1(name)));
  }
  oABUsers->view()->setIconSize(QSize(19, 19));
  oABUsers->lRecordSelector = true;
  oABUsers->cRecordSelector = QString();
  oABUsers->SetDividers(4, 4);
  oABUsers->lAllowEdit = false;
  oABUsers->lAllowColSizing = false;
  oABUsers->lAutoOrder = true;
  oABUsers->SetRowHeight(22);
  // The Log column points at array column 0, but lImageValue and OnGetData make it show a picture
  // chosen by ABUsersColumn2GetData instead of the raw cell.
  auto log = std::static_pointer_cast<TArrayBrwColumn>(oABUsers->AddCol(nullptr, false));
  log->cHeader = QStringLiteral("Log");
  log->nWidth = 39;
  log->nAlignment = kit::XBrwColumn::kCenter;
  log->lImageValue = true;
  log->nArrayCol = 0;
  log->SetEvent("OnGetData", me, "ABUsersColumn2GetData");
  // The Usuario column shows array column 2 directly, with no OnGetData.
  auto name = std::static_pointer_cast<TArrayBrwColumn>(oABUsers->AddCol(nullptr, false));
  name->cHeader = QStringLiteral("Usuario");
  name->nWidth = 297;
  name->nArrayCol = 2;
  // The grid starts empty; UpdateUsers later fills aArrayData in place.
  oABUsers->SetArray({});
  oABUsers->UpdateColumns();

  // The 42-pixel panel sits below the 298-pixel grid: 298 + 42 = 340, the client height.
  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  oPanel1->SetBounds(0, 298, 395, 42);
  oPanel1->set_align(Align::kBottom);
  oRegisters = CountLabel(*oPanel1, 4, 8, QStringLiteral("blue"), 14);
  oRegisters->SetText(QStringLiteral("Usuarios:"));
  oOnLine = CountLabel(*oPanel1, 194, 10, QStringLiteral("green"), 10);
  oOffLine = CountLabel(*oPanel1, 316, 10, QStringLiteral("red"), 10);
  // The login and logout pictures sit just left of the green and red counts, matching the grid's
  // icons.
  oImage1 = Picture(*oPanel1, QStringLiteral("login"), 172, 12);
  oImage2 = Picture(*oPanel1, QStringLiteral("logout"), 292, 12);
}

// Timer1Timer already runs UpdateUsers and repaints, so the grid is full before the first tick,
// which comes 2 seconds after Start.
void VUsersOnLine::FormInitialize() {
  Timer1Timer();
  UpdateUsers();
  oTimer1->Start();
}

void VUsersOnLine::Timer1Timer() {
  UpdateUsers();
  oABUsers->Refresh();
}

// MergeUserRows edits the grid's aArrayData in place and returns the counts, which are kept for
// counts().
void VUsersOnLine::UpdateUsers() {
  counts_ = shell::MergeUserRows(oABUsers->aArrayData, shell::ProbeUserAccounts());
  oOnLine->SetText(QString::number(counts_.logged));
  oOffLine->SetText(QString::number(counts_.absent));
}

// Reads the row at nArrayAt. A missing row, an empty row or a first cell that is not logical all
// count as not logged in. Example: a row {.T., ..., "ANA"} gives 1, and a row {.F., ...} gives 2.
Value VUsersOnLine::ABUsersColumn2GetData() {
  const std::vector<Value>* row = oABUsers->RowOf(oABUsers->nArrayAt);
  const bool logged = row != nullptr && !row->empty() && (*row)[0].is_logical() && (*row)[0].logical();
  return Value::Integer(logged ? 1 : 2);
}

// Returns 3 for every row, which is the third picture, flag_red_19_256, without looking at the
// row.
Value VUsersOnLine::ABUsersColumn3GetData() { return Value::Integer(3); }
