/*
 * Builds the two note dialogs on TForm. The editor collects a new note's text, read-only author
 * and days of validity, and the viewer shows one stored note on a stretched picture. Each
 * CreateForm lays out fixed-position controls and hooks events through Action blocks that hold
 * only a weak reference to the form. The caller reads saved(), the getters or acknowledged() after
 * the modal run ends.
 */
#include "shell/note_forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/picture_layout.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/xbase/dates.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/controls/tmemo.h"
#include "screen/dialogs/msg_controls.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// The limit on the note's text, counted in code page 1252 bytes by LimitText.
constexpr int kNoteTextWidth = 250;

std::shared_ptr<kit::XLabel> PlainLabel(kit::XControl& parent, const QString& text, const QRect& bounds,
                                        const QFont& font) {
  auto label = kit::CreateControl<kit::XLabel>(parent);
  if (auto* shown = qobject_cast<QLabel*>(label->widget())) {
    // Plain text keeps any markup in a note's author or message from being rendered.
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(font);
  }
  label->SetText(text);
  label->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  return label;
}

kit::Handler Action(std::function<void()> action) {
  // The block ignores its arguments and answers an empty Value, so any event can run a plain
  // callable.
  return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock([action](std::span<const Value>) {
    action();
    return Value();
  })));
}

}  // namespace

NoteEditorForm::NoteEditorForm(QString author) : TForm(Kind::kDialog), author_(std::move(author)) {}

void NoteEditorForm::CreateForm() {
  SetCaption(QStringLiteral("Mensaje"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(300, 250);
  widget()->setFont(SansSerif(8));

  auto banner = MakeTitleBanner(*this, QStringLiteral("Nuevo Mensaje"), QRect(0, 0, 300, 32),
                                kit::MakeFont({QStringLiteral("Times New Roman"), 14}));
  (void)banner;
  PlainLabel(*this, QStringLiteral("Texto del Mensaje"), QRect(8, 38, 284, 16), SansSerif(8));
  oMemo = std::make_shared<TMemo>();
  oMemo->set_multi_line(true);
  oMemo->Create(*this);
  oMemo->SetBounds(8, 54, 284, 88);
  // The memo starts empty: blanks would leave no room to type within the 250 characters.
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  // The handlers capture a weak pointer: a strong one would make the form own itself through its
  // controls' handlers, and the form may already be gone when an event arrives.
  oMemo->SetEvent("OnChange", Action([weak] {
                    if (auto self = std::static_pointer_cast<NoteEditorForm>(weak.lock())) self->LimitText();
                  }));

  PlainLabel(*this, QStringLiteral("Autor:"), QRect(8, 150, 90, 16), SansSerif(8));
  oAuthor = kit::CreateControl<TEdit>(*this);
  oAuthor->SetBounds(100, 146, 192, 22);
  if (auto* line = qobject_cast<QLineEdit*>(oAuthor->widget())) {
    line->setMaxLength(30);
    line->setReadOnly(true);
  }
  oAuthor->SetText(author_);

  PlainLabel(*this, QStringLiteral("Días de Validéz:"), QRect(8, 178, 90, 16), SansSerif(8));
  oDays = std::make_shared<TMaskEdit>();
  oDays->SetPicture(QStringLiteral("99"));
  oDays->Create(*this);
  oDays->SetBounds(100, 174, 40, 22);
  // The picture allows two digits, so the days run 0 to 99; a new note starts at 10.
  oDays->SetValue(Value::Integer(10));

  const QFont font = SansSerif(8, true);
  oSave = MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("&Grabar"), QRect(60, 208, 100, 32), font);
  oSave->SetDefault(true);
  oSave->SetEvent("OnClick", Action([weak] {
                    auto self = std::static_pointer_cast<NoteEditorForm>(weak.lock());
                    if (!self) return;
                    // saved_ is the only record that Grabar was pressed; Cancelar just ends with
                    // kResultCancel.
                    self->saved_ = true;
                    self->EndModal(kit::kResultOk);
                  }));
  oCancel = MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"), QRect(170, 208, 100, 32), font);
  oCancel->set_modal_result(kit::kResultCancel);
  oMemo->widget()->setFocus();
}

void NoteEditorForm::LimitText() {
  auto* memo = qobject_cast<QPlainTextEdit*>(oMemo->widget());
  if (memo == nullptr) return;
  const QString typed = memo->toPlainText();
  // The length is counted in code page 1252 bytes, not QString characters; when over 250 the end
  // is chopped one character at a time, so 253 single-byte characters lose three.
  if (kit::ToCp1252(typed).size() <= size_t(kNoteTextWidth)) return;
  QString kept = typed;
  while (kit::ToCp1252(kept).size() > size_t(kNoteTextWidth)) kept.chop(1);
  // Should replacing the text raise OnChange again, the next LimitText returns at its first check
  // because the text now fits.
  memo->setPlainText(kept);
  memo->moveCursor(QTextCursor::End);
}

QString NoteEditorForm::text() const { return oMemo->text(); }
QString NoteEditorForm::author() const { return oAuthor->text(); }
// Commit runs first so a value still being typed in the mask is taken; anything that is not a
// number counts as 0 days.
int NoteEditorForm::valid_days() const {
  (void)oDays->Commit();
  const Value days = oDays->value();
  return days.is_number() ? int(days.number()) : 0;
}

NoteViewerForm::NoteViewerForm(shell::BroadcastNote note, bool supervisor)
    : TForm(Kind::kDialog), note_(std::move(note)), supervisor_(supervisor) {}

void NoteViewerForm::CreateForm() {
  SetCaption(QStringLiteral("Mensaje"));
  SetBorderStyle(BorderStyle::kNone);
  SetClientSize(434, 276);
  SetBackgroundPicture(kit::Picture(QStringLiteral("NotaAmarilla")), kit::PictureLayout::kStretch);
  std::weak_ptr<xbase::Object> weak = weak_from_this();

  oClose = MakeMsgButton(*this, MsgButtonKind::kAccept, QString(), QRect(384, 16, 18, 18), SansSerif(8));
  SetButtonPicture(*oClose, QStringLiteral("bOkF12"));
  oClose->set_modal_result(kit::kResultOk);

  const QFont title = kit::MakeFont({QStringLiteral("Times New Roman"), 14});
  oTitle = PlainLabel(*this, QStringLiteral("Mensaje de ") + kit::FromCp1252(note_.from), QRect(20, 6, 360, 26), title);
  if (auto* label = qobject_cast<QLabel*>(oTitle->widget())) label->setAlignment(Qt::AlignCenter);

  // The date is formatted dd/mm/yyyy and joined to the stored time with two blanks before the
  // conversion from code page 1252.
  const QString when = kit::FromCp1252(xbase::FormatDate(note_.date, "dd/mm/yyyy") + "  " + note_.time);
  oDate = PlainLabel(*this, QStringLiteral("De Fecha: ") + when, QRect(35, 35, 300, 18), SansSerif(8, true));
  oText = PlainLabel(*this, kit::FromCp1252(note_.message), QRect(20, 60, 398, 150),
                     kit::MakeFont({QStringLiteral("Times New Roman"), 12}));
  if (auto* label = qobject_cast<QLabel*>(oText->widget())) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  if (supervisor_) {
    oDelete = MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("&Eliminar"), QRect(291, 222, 133, 41),
                            SansSerif(10, true));
    SetButtonPicture(*oDelete, QStringLiteral("bCheckX"));
    oDelete->SetEvent("OnClick", Action([weak] {
                        auto self = std::static_pointer_cast<NoteViewerForm>(weak.lock());
                        if (!self) return;
                        self->acknowledged_ = true;
                        // The modal result alone does not tell a deletion apart from a cancelled
                        // close; the caller must read acknowledged().
                        self->EndModal(kit::kResultCancel);
                      }));
  }
}
