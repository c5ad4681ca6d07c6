/*
 * VCalendarCheck is a ShellTask that runs every kAgendaMs and shows its result in a strip added to
 * a rebar. New builds the band and its label and grows the rebar to hold it; RemoveBand, called
 * from Free and from the destructor, shrinks the rebar back. OpenTable opens the calendar table
 * and parks it in AppData as oDBFCalendar. Table reads it back from there on each use. Pass runs
 * the agenda pass on that table and writes its band text into the label, so the table and the
 * label must both exist before a pass can show anything.
 */
#include "shell/vcalendarcheck.h"

#include <QLabel>
#include <QPointer>
#include <QToolBar>

#include "helpers/vappdata.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_form.h"
#include "screen/data/tdbfdataset.h"
#include "shell/presence_tables.h"

namespace {

using xbase::Value;

// The period handed to ShellTask: 200000 ms, that is 200 seconds between passes.
constexpr int kAgendaMs = 200000;
// Band height in pixels; New adds it to the rebar's height and records it in band_height_ so that
// RemoveBand takes back the same amount.
constexpr int kBandHeight = 26;

}  // namespace

VCalendarCheck::VCalendarCheck() : ShellTask(Class(), kAgendaMs) {}

VCalendarCheck::~VCalendarCheck() { RemoveBand(); }

std::shared_ptr<const xbase::ClassInfo> VCalendarCheck::Class() {
  static const auto info = xbase::ClassBuilder<VCalendarCheck>("VCALENDARCHECK", ShellTask::Class()).Build();
  return info;
}

void VCalendarCheck::New(const std::shared_ptr<kit::XControl>& parent) {
  // With no rebar, no widget, or a band already built, nothing happens, so a second New never
  // stacks a second band.
  if (!parent || parent->widget() == nullptr || band_ != nullptr) return;
  rebar_ = parent.get();
  QWidget* rebar = parent->widget();
  // The band starts a row of its own under the tool bar: the rebar grows by its height.
  band_ = new QToolBar(rebar);
  band_->setMovable(false);
  band_->setFloatable(false);
  band_->setIconSize(QSize(16, 16));
  band_->addAction(kit::PictureIcon(QStringLiteral("bDateTime")), QString())->setEnabled(false);
  oLabelBand = kit::CreateControl<kit::XLabel>(*parent);
  auto* label = qobject_cast<QLabel*>(oLabelBand->widget());
  if (label != nullptr) {
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    label->setFont(kit::MakeFont({QStringLiteral("Times New Roman"), 12, true}));
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgb(128, 128, 128); padding: 0 4px; }"));
    // The subjects of several tasks follow one another: the label takes the band's width.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  oLabelBand->SetText(QStringLiteral("Agenda de Tareas"));
  band_->addWidget(oLabelBand->widget());
  // The band goes below the rebar's present contents, then the rebar grows by kBandHeight: a rebar
  // 30 pixels high puts the band at 30 to 56 and becomes 56 high.
  const int top = rebar->height();
  band_->setGeometry(0, top, rebar->width(), kBandHeight);
  band_->show();
  band_height_ = kBandHeight;
  rebar_->SetBounds(rebar->x(), rebar->y(), rebar->width(), top + kBandHeight);
  Set("oLabelBand", oLabelBand->SelfValue());
  // The rebar's height changed, so the form's docked controls are laid out again.
  if (kit::XForm* form = rebar_->form()) form->LayoutDocked();
}

void VCalendarCheck::RemoveBand() {
  if (band_ == nullptr) return;
  // band_ is cleared first so that RemoveBand acts once, even when Free and then the destructor
  // both call it; the QPointer reads null if Qt has already deleted the band with its parent.
  QPointer<QToolBar> band(band_);
  band_ = nullptr;
  if (!band || !kit::WindowsAlive()) return;
  QWidget* rebar = band->parentWidget();
  // Deletion is deferred to the event loop; the parent is read just before this, while the band
  // still exists.
  band->deleteLater();
  if (rebar_ != nullptr && rebar != nullptr) {
    // Subtracts the height recorded by New, undoing the growth made there.
    rebar_->SetBounds(rebar->x(), rebar->y(), rebar->width(), rebar->height() - band_height_);
    if (kit::XForm* form = rebar_->form()) form->LayoutDocked();
  }
}

void VCalendarCheck::Free() {
  ShellTask::Free();
  RemoveBand();
}

bool VCalendarCheck::OpenTable() {
  // An open table is reused; Table treats a closed one as none, so it is reopened here.
  if (Table()) return true;
  auto table = shell::OpenSharedTable(shell::CalendarTable(), shell::SystemFolderSource());
  if (!table) return false;
  table->OrdSetFocus(Value::Text("Citas"), {}, false);
  AppData().Set("oDBFCalendar", Value::FromObject(table));
  return true;
}

void VCalendarCheck::CloseTable() {
  if (auto table = Table()) table->End();
  // The AppData entry is cleared even when no open table was found.
  AppData().Set("oDBFCalendar", Value());
}

std::shared_ptr<TDBFDataSet> VCalendarCheck::Table() const {
  const Value value = OptionalSetting("oDBFCalendar");
  auto table = value.is_object() ? std::dynamic_pointer_cast<TDBFDataSet>(value.object_ref()) : nullptr;
  return table && table->lOpen() ? table : nullptr;
}

void VCalendarCheck::Pass() {
  auto table = Table();
  // Without an open table the pass is skipped and the previous last_pass_ and label text stay as
  // they were.
  if (!table) return;
  last_pass_ = shell::RunAgendaPass(table->engine(), task_clock().WorkingDate(), task_clock().TimeOfDay());
  // A pass that could not run leaves the band as it was.
  if (last_pass_ && oLabelBand) oLabelBand->SetText(kit::FromCp1252(last_pass_->band));
}
