/*
 * Builds the messenger's message dialog and routes its events by name through the xbase class
 * registry. Class registers the handlers, and CreateForm lays out the controls and binds
 * OnInitialize, OnChange, OnCheckState and OnClick to those names on this same form.
 * FormInitialize runs once: it fills the recipient list from UserNames, or it reports that no user
 * was found and closes the window on the next event-loop turn. The send button's enabled state
 * comes from BtnDoCheckState each time RequestFormState runs, which Memo1Change and ShowMessage
 * trigger after the memo text changes.
 */
#include "shell/vmessage.h"

#include <QPlainTextEdit>
#include <QTimer>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_banner.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tmemo.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tgroupbox.h"
#include "shell/shell_controls.h"
#include "shell/vuser.h"

namespace {

using xbase::Value;

// Shared by both group boxes: a TGroupBox child of `parent` with the given caption and bounds,
// whose caption a Qt stylesheet paints blue.
std::shared_ptr<TGroupBox> BlueGroup(kit::XControl& parent, const QString& caption, const QRect& bounds) {
  auto group = kit::CreateControl<TGroupBox>(parent);
  group->SetText(caption);
  group->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  group->widget()->setStyleSheet(QStringLiteral("QGroupBox { color: blue; }"));
  return group;
}

}  // namespace

vMessage::vMessage() : TForm(Kind::kDialog, Class()) {}

std::shared_ptr<const xbase::ClassInfo> vMessage::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  // The static local builds the class info on the first call only, and every later call shares it.
  // BtnDoCheckState needs its own lambda because its bool must be wrapped as a logical Value.
  static const auto info =
      xbase::ClassBuilder<vMessage>("VMESSAGE", TForm::Class())
          .Data("cFromUser", xbase::MemberType::kText, Value::Text(""))
          .Method("FormInitialize", HandlerMethod(&vMessage::FormInitialize))
          .Method("Memo1Change", HandlerMethod(&vMessage::Memo1Change))
          .Method("BtnDoClick", HandlerMethod(&vMessage::BtnDoClick))
          .Method("BtnDoCheckState", [](O& o, Args) { return Value::Logical(static_cast<vMessage&>(o).BtnDoCheckState()); })
          .Build();
  return info;
}

void vMessage::CreateForm() {
  // Each SetEvent below names a handler registered in Class and targets `me`, so events dispatch
  // to this form; shared_from_this requires the form to be owned by a shared_ptr already.
  const xbase::ObjectRef me = shared_from_this();
  SetCaption(QStringLiteral("Message"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(450, 353);
  widget()->setFont(SansSerif(8));
  SetEvent("OnInitialize", me, "FormInitialize");

  oBanner1 = kit::CreateControl<kit::XBanner>(*this);
  oBanner1->SetBounds(0, 0, 450, 30);
  oBanner1->SetText(QStringLiteral("Banner1"));
  oBanner1->widget()->hide();

  oGroupBox1 = BlueGroup(*this, QStringLiteral("Enviar a:"), QRect(4, 40, 182, 249));
  oLBNicks = kit::CreateControl<TListBox>(*oGroupBox1);
  oLBNicks->SetBounds(8, 20, 162, 212);

  oGroupBox2 = BlueGroup(*this, QStringLiteral("Mensaje:"), QRect(194, 40, 254, 249));
  // Unlike the controls built by CreateControl, the memo is created empty, made multi-line, and
  // only then attached to oGroupBox2 by Create.
  ommMessage = std::make_shared<TMemo>();
  ommMessage->set_multi_line(true);
  ommMessage->Create(*oGroupBox2);
  ommMessage->SetBounds(8, 20, 234, 217);
  ommMessage->SetEvent("OnChange", me, "Memo1Change");

  const QFont font = SansSerif(8, true);
  oBtnDo = MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("&Enviar"), QRect(200, 304, 110, 34), font);
  // The button asks BtnDoCheckState whether it is enabled, and asks again on every
  // RequestFormState.
  oBtnDo->SetEvent("OnCheckState", me, "BtnDoCheckState");
  oBtnDo->SetEvent("OnClick", me, "BtnDoClick");
  oBtnCancel = MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"), QRect(320, 304, 110, 34), font);
  SetButtonPicture(*oBtnCancel, QStringLiteral("bCheck_X"));
  oBtnCancel->set_modal_result(kit::kResultCancel);
}

void vMessage::FormInitialize() {
  // A second OnInitialize does nothing, so the list is filled and the empty case handled only once
  // per window.
  if (initialized_) return;
  initialized_ = true;
  std::vector<std::string> names = UserNames();
  if (names.empty()) {
    VMSGINFO(QStringLiteral("No se Encontraron Usuarios"));
    std::weak_ptr<xbase::Object> weak = weak_from_this();
    // The close is deferred through a zero-delay timer tied to widget(); the weak pointer makes
    // the callback do nothing if the form object is already gone.
    QTimer::singleShot(0, widget(), [weak] {
      if (auto self = std::static_pointer_cast<vMessage>(weak.lock())) self->Close(true);
    });
    return;
  }
  QStringList items;
  // User names arrive in code page 1252 and are converted to QString before listing.
  for (const std::string& name : names) items.append(kit::FromCp1252(name));
  oLBNicks->SetItems(items);
  RequestFormState();
}

// A memo holding only blanks or line breaks trims to empty, so the button stays disabled; a
// missing memo also gives false.
bool vMessage::BtnDoCheckState() const { return ommMessage && !ommMessage->text().trimmed().isEmpty(); }

void vMessage::Memo1Change() { RequestFormState(); }

void vMessage::BtnDoClick() { VMSGINFO(QStringLiteral("El envío de mensajes no está disponible.")); }

// The state is requested after the text is set so that the send button follows the new text.
void vMessage::ShowMessage(const QString& text) {
  if (ommMessage) ommMessage->SetText(text);
  RequestFormState();
}
