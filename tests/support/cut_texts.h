#pragma once

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QWidget>

namespace testing_support {

// The captions and labels of `window` that do not fit their control at the control's font, as
// "kind 'text' needs WxH, has WxH" (empty when every text fits). Looked at: labels without a
// picture (word wrap and alignment as set), push buttons (the style's contents rectangle, which
// takes a style sheet's border and padding off, less the icon's width when there is one), check boxes and radio buttons (less the indicator) and group-box
// titles. Hidden controls and rich-text labels are left out; so are the status bar's panels
// ("StatusPanel") without `status_panels`, which narrow with their window by design.
inline std::vector<std::string> CutTexts(QWidget* window, bool status_panels = true) {
  std::vector<std::string> cut;
  auto plain = [](QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
  };
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window) || widget->width() <= 0 || widget->height() <= 0) continue;
    widget->ensurePolished();
    QString text;
    QRect room;
    int flags = Qt::TextSingleLine;
    int taken = 0;
    const char* kind = nullptr;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      if (!status_panels && label->objectName() == QStringLiteral("StatusPanel")) continue;
      if (label->text().isEmpty() || !label->pixmap().isNull() || Qt::mightBeRichText(label->text()) ||
          label->textFormat() == Qt::RichText) {
        continue;
      }
      kind = "label";
      text = label->text();
      room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
      flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
      kind = "check box";
      text = plain(check->text());
      room = check->rect();
      taken = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) +
              check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check);
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      kind = "radio button";
      text = plain(radio->text());
      room = radio->rect();
      taken = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
              radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      kind = "button";
      text = plain(button->text());
      // The style's own contents rectangle: it takes a style sheet's padding and border off.
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      option.icon = button->icon();
      option.iconSize = button->iconSize();
      room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      if (!button->icon().isNull() && !text.isEmpty()) taken = button->iconSize().width() + 2;
      flags |= Qt::AlignCenter;
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      kind = "group box";
      text = plain(group->title());
      room = QRect(0, 0, group->width() - 16, group->fontMetrics().height() + 4);
    } else {
      continue;
    }
    if (text.trimmed().isEmpty()) continue;
    const QFontMetrics metrics(widget->font());
    const QRect needed = metrics.boundingRect(room, flags, text);
    if (needed.width() + taken > room.width() + 1 || needed.height() > room.height() + 2) {
      cut.push_back(std::string(kind) + " '" + text.toStdString() + "' needs " + std::to_string(needed.width() + taken) +
                    "x" + std::to_string(needed.height()) + ", has " + std::to_string(room.width()) + "x" +
                    std::to_string(room.height()));
    }
  }
  return cut;
}

}  // namespace testing_support
