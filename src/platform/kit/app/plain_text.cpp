/*
 * Builds labels and tool tips that show their text literally rather than letting Qt guess at rich
 * text.
 */
#include "platform/kit/app/plain_text.h"

#include <QTextDocument>

namespace kit {

QLabel* NewPlainLabel(QWidget* parent, const QString& text, Qt::WindowFlags flags) {
  auto* label = new QLabel(parent, flags);
  MakePlain(*label);
  label->setText(text);
  return label;
}

void MakePlain(QLabel& label) {
  label.setTextFormat(Qt::PlainText);
  label.setTextInteractionFlags(Qt::NoTextInteraction);
  label.setOpenExternalLinks(false);
}

QString PlainToolTip(const QString& text) {
  // Text that Qt would not take for rich text comes back unchanged; anything else is escaped into
  // markup that shows it literally.
  if (!Qt::mightBeRichText(text)) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace kit
