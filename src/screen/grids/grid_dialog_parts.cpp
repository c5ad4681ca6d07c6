/*
 * Builds the banner, button pictures and script handlers that the grid dialogs share.
 */
#include "screen/grids/grid_dialog_parts.h"

#include <QPushButton>

#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/xbase/value.h"
#include "screen/controls/tglassbtn.h"

std::shared_ptr<kit::XBanner> MakeGridDialogBanner(kit::XControl& form, const QString& text, int height,
                                                   const QFont& font) {
  auto banner = kit::CreateControl<kit::XBanner>(form);
  // The width is the form widget's width at the moment the banner is made.
  banner->SetBounds(0, 0, form.widget()->width(), height);
  banner->SetText(text);
  banner->SetGradient(kit::XBanner::kDefaultFrom, kit::XBanner::kNavy);
  banner->widget()->setFont(font);
  return banner;
}

void PutGridDialogPicture(TGlassBtn& button, const QString& name) {
  auto* push = qobject_cast<QPushButton*>(button.widget());
  const QPixmap picture = kit::Picture(name);
  // Without a push-button widget or a loadable picture, the button is left unchanged.
  if (push == nullptr || picture.isNull()) return;
  push->setIcon(QIcon(picture));
  // Each side is capped at 24 pixels, so a 32 by 20 picture gets a 24 by 20 icon size.
  push->setIconSize(picture.size().boundedTo(QSize(24, 24)));
}

kit::Handler GridDialogHandler(std::function<void()> action) {
  // The block answers an empty value after running `action`.
  return kit::Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock([action](std::span<const xbase::Value>) {
    action();
    return xbase::Value();
  })));
}
