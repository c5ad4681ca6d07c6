/*
 * Builds a Qt message box from a Windows-style style number and maps the button pressed back to
 * the number the caller expects. ButtonSet turns the low four style bits into an ordered list of
 * result and caption pairs, and IconOf turns the next four bits into a Qt icon. XMSGDLG adds one
 * push button per pair, keeps the buttons in that same order, and after exec finds the clicked one
 * by its index. MSGCHOICES is the Yes/No/Cancel case of XMSGDLG, and RegisterMsgDlgFunctions
 * exposes both to scripts as Qt strings and clamped integers.
 */
#include "screen/dialogs/msgdlg.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/registry.h"

namespace {

// Pairs the number a button answers with its caption; the order within a set is the order used for
// the default index and for caption overrides.
struct ButtonSpec {
  int result;
  QString caption;
};

// Values 7 to 15, which the low four bits can also give, fall to the default and get OK alone.
std::vector<ButtonSpec> ButtonSet(int set) {
  using kit::Caption;
  using kit::StandardCaption;
  const ButtonSpec ok{kIdOk, StandardCaption(Caption::kOk)};
  const ButtonSpec cancel{kIdCancel, StandardCaption(Caption::kCancel)};
  const ButtonSpec yes{kIdYes, StandardCaption(Caption::kYes)};
  const ButtonSpec no{kIdNo, StandardCaption(Caption::kNo)};
  const ButtonSpec retry{kIdRetry, QStringLiteral("&Reintentar")};
  switch (set) {
    case 1:
      return {ok, cancel};
    case 2:
      return {{kIdAbort, QStringLiteral("&Anular")}, retry, {kIdIgnore, QStringLiteral("&Omitir")}};
    case 3:
      return {yes, no, cancel};
    case 4:
      return {yes, no};
    case 5:
      return {retry, cancel};
    case 6:
      return {cancel, {kIdTryAgain, QStringLiteral("&Volver a intentar")}, {kIdContinue, QStringLiteral("C&ontinuar")}};
    default:
      return {ok};
  }
}

QMessageBox::Icon IconOf(int style) {
  // Only bits 0x10 to 0x80 count, so 0x50 to 0xF0 give no icon; e.g. style 0x34 (Yes No, warning)
  // masks to 0x30.
  switch (style & 0xF0) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int ClampedInt(double number, int low, int high) { return static_cast<int>(std::clamp(number, double(low), double(high))); }

// Anything that is not text becomes an empty string, which in a caption list keeps the set's own
// caption.
QString DialogTextArg(const xbase::Value& value) { return value.is_text() ? kit::FromCp1252(value.text()) : QString(); }

QStringList DialogTextsArg(const xbase::Value& value) {
  QStringList texts;
  if (value.is_array()) {
    for (const xbase::Value& item : value.array()) texts.append(DialogTextArg(item));
  }
  return texts;
}

}  // namespace

int XMSGDLG(const QString& text, const QString& title, int style, int default_button, const QString& icon,
            const QStringList& buttons) {
  std::vector<ButtonSpec> specs = ButtonSet(style & 0x0F);
  // Only non-empty captions replace, and captions past the set's size are ignored; e.g. {"",
  // "Quizá"} on set 4 keeps Yes and renames No.
  for (size_t i = 0; i < specs.size() && i < static_cast<size_t>(buttons.size()); ++i) {
    if (!buttons[static_cast<qsizetype>(i)].isEmpty()) specs[i].caption = buttons[static_cast<qsizetype>(i)];
  }
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(title);
  box.setText(text);
  box.setIcon(IconOf(style));
  if (!icon.isEmpty()) {
    const QPixmap picture(icon);
    if (!picture.isNull()) box.setIconPixmap(picture);
  }
  std::vector<QPushButton*> faces;
  // Every button takes ActionRole, so the box gives no answer of its own; faces[i] stays matched
  // to specs[i].
  for (const ButtonSpec& spec : specs) faces.push_back(box.addButton(spec.caption, QMessageBox::ActionRole));
  // A default_button of 0x100 or more is read like the style's bits, and 1 to 0xFF counts from
  // one, so 2 picks faces[1]; an index past the set's size sets no default.
  int default_index = (style >> 8) & 0x0F;
  if (default_button >= 0x100) {
    default_index = (default_button >> 8) & 0x0F;
  } else if (default_button > 0) {
    default_index = default_button - 1;
  }
  if (default_index >= 0 && default_index < static_cast<int>(faces.size())) box.setDefaultButton(faces[size_t(default_index)]);
  // As in Windows: Esc means Cancel when there is one, OK in a box with OK alone.
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].result == kIdCancel || specs.size() == 1) box.setEscapeButton(faces[i]);
  }
  box.exec();
  for (size_t i = 0; i < faces.size(); ++i) {
    if (box.clickedButton() == faces[i]) return specs[i].result;
  }
  // Reached when no button of the set was clicked.
  return kIdCancel;
}

int MSGCHOICES(const QStringList& options, const QString& text, const QString& title, const QString& image,
               int /*default_option*/, int /*seconds*/) {
  const QString caption = title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
  return XMSGDLG(text, caption, 3, 0, image, options);
}

void RegisterMsgDlgFunctions() {
  using xbase::Call;
  xbase::RegisterFunction("MSGCHOICES", 6, xbase::Safety::kFullOnly, [](Call& call) {
    call.result() = xbase::Value::Integer(
        MSGCHOICES(DialogTextsArg(call.arg(0)), DialogTextArg(call.arg(1)), DialogTextArg(call.arg(2)), DialogTextArg(call.arg(3))));
  });
  xbase::RegisterFunction("XMSGDLG", 6, xbase::Safety::kFullOnly, [](Call& call) {
    QString icon = DialogTextArg(call.arg(4));
    call.result() = xbase::Value::Integer(XMSGDLG(DialogTextArg(call.arg(0)), DialogTextArg(call.arg(1)),
                                                  ClampedInt(call.NumberOr(2, 0), 0, 0xFFFF),
                                                  ClampedInt(call.NumberOr(3, 0), 0, 0x300), icon, DialogTextsArg(call.arg(5))));
  });
}
