/*
 * Builds the log-in window and its xbase class: handler names and the data members oUser and
 * aUsers. FormInitialize, run on OnInitialize, puts a fresh VUser in oUser and fills the combo
 * with the user names. Each name change resets that VUser to the chosen name and clears the
 * password. ButtIngresarClick hands the VUser, the chosen name and the typed password to
 * shell::CheckLogIn; acceptance raises the main form's OnPostUser and ends the window. A refusal
 * pauses with input off, and pausing_ also blocks closing and disables Ingresar. ShowUserLogIn
 * reads no_users() right after New, before deciding whether to show the window at all.
 */
#include "shell/vuserlogin.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>

#include "helpers/vappdata.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_bevel.h"
#include "platform/kit/forms/x_image.h"
#include "platform/os/path.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/vmessage.h"
#include "shell/login_rules.h"
#include "shell/vuser.h"

namespace {

using xbase::Value;

// Navy is the banner gradient's end colour and the fill of the two lower panels.
const QColor kNavy(0, 0, 128);

QFont LoginFont(double points, bool bold = false) {
  return kit::MakeFont({QStringLiteral("Arial"), points, bold});
}

// The pause of a refused password: a timer inside a local event loop, so that the window keeps
// repainting.
void WaitRepainting(int milliseconds) {
  QEventLoop loop;
  // Parenting the timer to the loop ties the two together; exec blocks this call while still
  // dispatching paint and other events.
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// A borderless coloured bevel used as a background panel; controls created inside it are
// positioned relative to it.
std::shared_ptr<kit::XBevel> Panel(kit::XControl& parent, const QColor& color, int left, int top, int width,
                                   int height) {
  auto bevel = kit::CreateControl<kit::XBevel>(parent);
  bevel->SetBorder(kit::XBevel::Border::kNone);
  bevel->SetColor(color);
  bevel->SetBounds(left, top, width, height);
  return bevel;
}

std::shared_ptr<TGlassBtn> BigButton(kit::XControl& parent, const QString& caption, int left, const QString& style) {
  auto button = kit::CreateControl<TGlassBtn>(parent);
  button->SetText(caption);
  // Every big button is 290 x 70 at the top of its panel; lefts 0 and 292 leave a 2 px gap between
  // the two buttons in the 582 px panel.
  button->SetBounds(left, 0, 290, 70);
  button->widget()->setFont(LoginFont(24));
  button->widget()->setStyleSheet(style);
  return button;
}

}  // namespace

// An empty pause makes Wait fall back to WaitRepainting.
VUserLogIn::VUserLogIn(Pause pause) : TForm(Kind::kDialog, Class()), pause_(std::move(pause)) {}

std::shared_ptr<const xbase::ClassInfo> VUserLogIn::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  // Casts the generic object back; these lambdas are only registered on this class.
  auto self = [](O& o) -> VUserLogIn& { return static_cast<VUserLogIn&>(o); };
  static const auto info =
      xbase::ClassBuilder<VUserLogIn>("VUSERLOGIN", TForm::Class())
          .Data("oUser", xbase::MemberType::kAny, Value())
          .Data("aUsers", xbase::MemberType::kAny, Value())
          .Method("ButtIngresarClick", [self](O& o, Args) { return Value::Logical(self(o).ButtIngresarClick()); })
          .Method("ButtSalirClick", [self](O& o, Args) { self(o).ButtSalirClick(); return Value(); })
          .Method("FormInitialize", [self](O& o, Args) { self(o).FormInitialize(); return Value(); })
          .Method("BtnIngresarCheckState", [self](O& o, Args) { return Value::Logical(self(o).BtnIngresarCheckState()); })
          .Method("Combobox1Change", [self](O& o, Args) { self(o).Combobox1Change(); return Value(); })
          .Method("Combobox1Exit", [self](O& o, Args) { self(o).Combobox1Exit(); return Value(); })
          .Method("ClaveChange", [self](O& o, Args) { self(o).ClaveChange(); return Value(); })
          .Build();
  return info;
}

void VUserLogIn::CreateForm() {
  const xbase::ObjectRef me = shared_from_this();
  QWidget* window = widget();
  SetCaption(QStringLiteral("Ingreso al Sistema"));
  SetBorderStyle(BorderStyle::kNone);
  SetClientSize(582, 414);
  // The window-wide default font; the banner, combo, edit and buttons override it with larger
  // Arial.
  window->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, Qt::white);
  window->setPalette(palette);
  window->setAutoFillBackground(true);

  oBevel2 = Panel(*this, Qt::white, 0, 0, 582, 106);
  oBevel2->SetBackgroundPicture(kit::Picture(QStringLiteral("Velko_02")), kit::PictureLayout::kCenter);
  oBevel4 = Panel(*this, Qt::white, 0, 106, 582, 32);
  oBevel4->SetBackgroundPicture(kit::Picture(QStringLiteral("software_871x58")), kit::PictureLayout::kStretch);

  oBanner1 = kit::CreateControl<kit::XBanner>(*this);
  oBanner1->SetBounds(0, 138, 582, 44);
  oBanner1->widget()->setFont(LoginFont(18, true));
  oBanner1->SetTextColor(Qt::white);
  oBanner1->SetGradient(kit::XBanner::kDefaultFrom, kNavy);
  oBanner1->SetAlignment(Qt::AlignCenter);
  oBanner1->SetText(QStringLiteral("Iniciar Sesión"));

  oBevel3 = Panel(*this, kNavy, 0, 182, 582, 161);
  oImage2 = kit::CreateControl<kit::XImage>(*oBevel3);
  oImage2->SetBounds(72, 12, 58, 58);
  oImage2->SetPicture(QStringLiteral("User-login02_48"));
  oImage2->SetZoom(120);

  oCombobox1 = kit::CreateControl<TComboBox>(*oBevel3);
  oCombobox1->SetBounds(160, 20, 350, 44);
  oCombobox1->widget()->setFont(LoginFont(24));
  oCombobox1->widget()->setStyleSheet(QStringLiteral("QComboBox { color: black; background: white; }"));
  oCombobox1->SetEvent("OnChange", me, "Combobox1Change");

  oImage1 = kit::CreateControl<kit::XImage>(*oBevel3);
  oImage1->SetBounds(68, 84, 58, 50);
  oImage1->SetPicture(QStringLiteral("login_password"));
  oImage1->SetLayout(kit::PictureLayout::kFit);

  oClave = kit::CreateControl<TEdit>(*oBevel3);
  oClave->SetBounds(160, 88, 350, 44);
  oClave->widget()->setFont(LoginFont(24));
  // Masked so the password is never shown as typed.
  if (auto* line = qobject_cast<QLineEdit*>(oClave->widget())) line->setEchoMode(QLineEdit::Password);
  oClave->SetEvent("OnChange", me, "ClaveChange");

  oBevel1 = Panel(*this, kNavy, 0, 343, 582, 71);
  oBtnIngresar = BigButton(
      *oBevel1, QStringLiteral("&Ingresar"), 0,
      QStringLiteral("QPushButton { color: white; border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                     " stop:0 #3fbf4f, stop:0.5 #1e9a2e, stop:1 #137a20); }"
                     "QPushButton:focus { border: 2px solid #c8f0c8; }"
                     "QPushButton:pressed { background: #137a20; }"
                     "QPushButton:disabled { color: #9cc9a0; background: #2d5a33; }"));
  oBtnIngresar->SetDefault(true);
  oBtnIngresar->SetEvent("OnClick", me, "ButtIngresarClick");
  oBtnIngresar->SetEvent("OnCheckState", me, "BtnIngresarCheckState");

  oBtnSalir = BigButton(
      *oBevel1, QStringLiteral("&Salir"), 292,
      QStringLiteral("QPushButton { color: white; border: 3px solid #7a0000; background: qlineargradient(x1:0, y1:0,"
                     " x2:0, y2:1, stop:0 #e6e6e6, stop:0.12 #e03030, stop:0.6 #c01818, stop:1 #a00000); }"
                     "QPushButton:pressed { background: #a00000; }"
                     "QPushButton:disabled { color: #d09a9a; background: #5a2d2d; }"));
  // ClickFocus keeps Salir out of Tab focus, so the keyboard moves between the name, the password
  // and Ingresar.
  oBtnSalir->widget()->setFocusPolicy(Qt::ClickFocus);
  oBtnSalir->set_modal_result(kit::kResultCancel);
  oBtnSalir->SetEvent("OnClick", me, "ButtSalirClick");

  SetEvent("OnInitialize", me, "FormInitialize");
  // Answers false while pausing_, so the window cannot be closed mid-pause; the lambda captures
  // this and relies on the form outliving its own event.
  SetEvent("OnCloseQuery", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                               [this](std::span<const Value>) { return Value::Logical(!pausing_); }))));
}

std::shared_ptr<VUser> VUserLogIn::user() const {
  const Value value = Get("oUser");
  // Null before FormInitialize has set oUser, or when oUser holds something that is not a VUser.
  return value.is_object() ? std::dynamic_pointer_cast<VUser>(value.object_ref()) : nullptr;
}

void VUserLogIn::FormInitialize() {
  auto new_user = std::make_shared<VUser>();
  new_user->New();
  Set("oUser", Value::FromObject(new_user));
  const std::vector<std::string> names = UserNames();
  if (names.empty()) {
    // Lets ShowUserLogIn skip ShowModal; the combo stays empty and aUsers unset.
    no_users_ = true;
    VMSGINFO(QStringLiteral("No se Encontraron Usuarios"));
    return;
  }
  // aUsers keeps the raw CP1252 names while the combo shows them converted, in the same order, so
  // indices line up.
  Value listed = Value::NewArray();
  QStringList items;
  for (const std::string& name : names) {
    listed.array().push_back(Value::Text(name));
    items.append(kit::FromCp1252(name));
  }
  Set("aUsers", listed);
  oCombobox1->SetItems(items);
  oCombobox1->Select(0);
  // Called directly so that the VUser takes the first name and the password is cleared whether or
  // not Select raises OnChange.
  Combobox1Change();
  // A user is already chosen: the password is what there is to type.
  oClave->widget()->setFocus();
  RequestFormState();
}

void VUserLogIn::Combobox1Change() {
  // A new name discards the VUser's state and the typed password, so an old password is never
  // checked against another user.
  if (std::shared_ptr<VUser> current = user()) current->Reset(kit::ToCp1252(oCombobox1->selected_text()));
  oClave->SetText(QString());
  RequestFormState();
}

void VUserLogIn::Combobox1Exit() {
  if (std::shared_ptr<VUser> current = user()) {
    // Unlike Combobox1Change, only cName is rewritten, with the trimmed text; the rest of the
    // VUser is kept.
    current->Set("cName", Value::Text(kit::ToCp1252(oCombobox1->selected_text().trimmed())));
  }
  oClave->SetText(QString());
  RequestFormState();
}

void VUserLogIn::ClaveChange() { RequestFormState(); }

// Stays disabled during the pause even when a password is typed.
bool VUserLogIn::BtnIngresarCheckState() const { return !pausing_ && !oClave->text().isEmpty(); }

void VUserLogIn::Wait(int milliseconds) {
  // Set first so that the close query and BtnIngresarCheckState both see the pause.
  pausing_ = true;
  // Disabling the navy panel disables the combo and password edit inside it.
  oBevel3->SetEnabled(false);
  oBtnIngresar->SetEnabled(false);
  oBtnSalir->SetEnabled(false);
  {
    // The busy cursor lives only for the pause and is gone before the controls come back.
    const kit::BusyCursor busy;
    if (pause_) {
      pause_(milliseconds);
    } else {
      WaitRepainting(milliseconds);
    }
  }
  // Ingresar is not re-enabled directly: RequestFormState leaves that to BtnIngresarCheckState.
  pausing_ = false;
  oBevel3->SetEnabled(true);
  oBtnSalir->SetEnabled(true);
  RequestFormState();
}

bool VUserLogIn::ButtIngresarClick() {
  const std::shared_ptr<VUser> current = user();
  // Guards against a click arriving during the pause, for example Enter on the default button, or
  // before oUser exists.
  if (pausing_ || !current) return false;
  std::string typed = kit::ToCp1252(oClave->text());
  const shell::LogInOutcome outcome =
      shell::CheckLogIn(*current, kit::ToCp1252(oCombobox1->selected_text()), typed);
  // The typed copy is zeroed right after the check, before any pause or message.
  std::fill(typed.begin(), typed.end(), '\0');
  if (outcome == shell::LogInOutcome::kAccepted) {
    // Without a main form, OnPostUser is skipped and the log-in still ends accepted.
    if (const std::shared_ptr<kit::XForm> main_form = kit::XForm::MainForm()) {
      const Value logged = Value::FromObject(current);
      // OnPostUser gets the logged VUser as its only argument.
      kit::RunAtBoundary([&] { main_form->RaiseEvent("OnPostUser", std::span<const Value>(&logged, 1)); });
    }
    EndModal(kit::kResultOk);
    return true;
  }
  // refusals_ counts over the window's whole life and is pre-incremented, so the first refusal
  // passes 1 and the second 2; only kRefused pauses, and other outcomes go straight to their
  // message.
  if (outcome == shell::LogInOutcome::kRefused) Wait(shell::RefusalPauseMs(++refusals_));
  // Shown after the pause for every outcome that is not acceptance.
  VMSGINFO(shell::LogInMessage(outcome));
  // The refused password stays selected in its edit, so that the retyped one replaces it.
  oClave->widget()->setFocus();
  if (auto* line = qobject_cast<QLineEdit*>(oClave->widget())) line->selectAll();
  return false;
}

// Nothing to do: the cancel modal result set in CreateForm ends the window.
void VUserLogIn::ButtSalirClick() {}

int ShowUserLogIn(const std::shared_ptr<kit::XControl>& parent, std::shared_ptr<VUser>& logged,
                  VUserLogIn::Pause pause) {
  auto form = std::make_shared<VUserLogIn>(std::move(pause));
  form->New(parent);
  int result = kit::kResultCancel;
  // Without users, the window is never shown and the result stays cancel; any modal result other
  // than OK also maps to cancel.
  if (!form->no_users()) result = form->ShowModal() == kit::kResultOk ? kit::kResultOk : kit::kResultCancel;
  // logged is written only on success; otherwise the caller's pointer is left as it was.
  if (result == kit::kResultOk) logged = form->user();
  // Runs in every case, including when the window was never shown.
  form->Close(true);
  return result;
}
