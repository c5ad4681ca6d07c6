/*
 * Shows an XHyperLink as a QLabel drawn underlined in pure blue, with a pointing-hand cursor and
 * no focus. A left-button release inside the label calls XHyperLink::Click, which raises OnClick
 * when a handler is assigned and otherwise opens the address with the default program. The label
 * reaches its control only through a weak pointer.
 */
#include "platform/kit/controls/x_hyperlink.h"

#include <QLabel>
#include <QMouseEvent>

#include "platform/kit/app/error_handler.h"
#include "platform/os/process.h"

namespace kit {
namespace {

class LinkLabel final : public QLabel {
 public:
  LinkLabel(std::weak_ptr<xbase::Object> control, QWidget* parent) : QLabel(parent), control_(std::move(control)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    // The base handler runs first. A release outside the label, after pressing and dragging away,
    // is no click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (auto self = std::static_pointer_cast<XHyperLink>(control_.lock())) RunAtBoundary([&] { self->Click(); });
  }

 private:
  std::weak_ptr<xbase::Object> control_;
};

}  // namespace

XHyperLink::XHyperLink(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XHyperLink::Class() {
  static const auto info = xbase::ClassBuilder<XHyperLink>("XHYPERLINK", XControl::Class()).Build();
  return info;
}

QWidget* XHyperLink::MakeWidget(QWidget* parent) { return new LinkLabel(weak_from_this(), parent); }

void XHyperLink::SetText(const QString& text) {
  // Before MakeWidget has run there is no label, and the text is dropped rather than stored.
  if (auto* label = qobject_cast<QLabel*>(widget())) label->setText(text);
}

QString XHyperLink::text() const {
  auto* label = qobject_cast<QLabel*>(widget());
  // This answers "" until the window exists.
  return label != nullptr ? label->text() : QString();
}

void XHyperLink::Click() {
  // A strong reference held for the whole call keeps the control alive even if the OnClick handler
  // drops every other reference to it.
  auto keep_alive = shared_from_this();
  if (IsEventAssigned("OnClick")) {
    RaiseEvent("OnClick");
  } else if (!address_.isEmpty()) {
    os::OpenWithDefaultProgram(address_.toStdString());
  }
}

}  // namespace kit
