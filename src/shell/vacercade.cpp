/*
 * Builds the about box, which is also the start-up splash: a borderless dialog over a stretched
 * picture, with company, rights and version labels, contact and web links, a message line and a
 * hidden progress bar. CreateForm makes the controls and starts a 3-second timer. The timer,
 * Escape or a web-link click closes the window, and the close handler stops the timer. Start-up
 * writes progress through SetMessage and shows the window with ShowSplash. Once Closed has run,
 * ShowSplash does nothing and ShowModal returns the stored result at once.
 */
#include "shell/vacercade.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QLabel>

#include "helpers/vappdata.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_timer.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/controls/x_hyperlink.h"
#include "platform/kit/forms/pictures.h"
#include "platform/os/process.h"
#include "screen/controls/tprogressbar.h"
#include "screen/dialogs/msg_controls.h"
#include "shell/logged_user.h"
#include "shell/shell_controls.h"
#include "shell/version_info.h"

namespace {

constexpr int kLifetimeMs = 3000;
// About 0.64 opacity.
constexpr double kOpacity = 164 / 255.0;
constexpr int kEmptyMessageWidth = 30;

QFont Arial(double points) { return kit::MakeFont({QStringLiteral("Arial"), points}); }

// The message line: its text widens it (never past the window's right edge) and is painted at
// once, since the start-up writes it while it keeps the event loop busy.
class MessageLine : public kit::XLabel {
 public:
  MessageLine() : XLabel(Class()) {}
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    static const auto info =
        xbase::ClassBuilder<MessageLine>("VACERCADEMESSAGE", XLabel::Class())
            .Property("cText", xbase::MemberType::kText,
                      std::function<xbase::Value(const MessageLine&)>(
                          [](const MessageLine& self) { return kit::TextValue(self.text()); }),
                      std::function<void(MessageLine&, const xbase::Value&)>(
                          [](MessageLine& self, const xbase::Value& value) {
                            self.Write(kit::FromCp1252(value.text()));
                          }))
            .Build();
    return info;
  }

  void Write(const QString& text) {
    QWidget* line = widget();
    if (line == nullptr) return;
    SetText(text);
    // The width is the text's advance plus 4 pixels, or 30 for empty text.
    int width = text.isEmpty() ? kEmptyMessageWidth : QFontMetrics(line->font()).horizontalAdvance(text) + 4;
    // The width is capped at the room left before the window's right edge but never falls below
    // 30. At x 8 in a 478-pixel window, the line is at most 470 wide.
    if (QWidget* window = line->parentWidget()) width = std::min(width, std::max(kEmptyMessageWidth, window->width() - line->x()));
    line->resize(std::max(width, kEmptyMessageWidth), line->height());
    // repaint paints now rather than waiting for the event loop.
    line->repaint();
  }
};

std::shared_ptr<kit::XHyperLink> MakeLink(kit::XControl& parent, const char* address, const QString& target,
                                          const QRect& bounds) {
  auto link = kit::CreateControl<kit::XHyperLink>(parent);
  link->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  link->SetText(QString::fromUtf8(address));
  link->SetAddress(target);
  // An empty address leaves the link created but hidden.
  if (*address == '\0') link->widget()->hide();
  return link;
}

std::shared_ptr<kit::XLabel> MakeLabel(kit::XControl& parent, const QString& text, const QRect& bounds,
                                       const QFont& font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto label = MakeMsgLabel(parent, text, bounds, alignment, false);
  label->widget()->setFont(font);
  return label;
}

int PartNumber(std::string_view part) {
  std::string digits(part);
  // atoi reads only leading digits: "02" gives 2, "3a" gives 3, and empty or non-numeric text
  // gives 0.
  return std::atoi(digits.c_str());
}

}  // namespace

QString VersionLine(std::string_view version, int release, int build) {
  const size_t dot = version.find('.');
  std::string major;
  // Blanks are dropped from the part before the first dot, or from the whole text when there is no
  // dot.
  for (char c : version.substr(0, dot)) {
    if (!std::isspace(static_cast<unsigned char>(c))) major += c;
  }
  std::string_view rest = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
  const std::string_view minor = rest.substr(0, rest.find('.'));
  // For the version " 4.02" the line starts "Versión: 4.2", followed by the release and build as
  // given. A version with no dot gets minor 0.
  return QStringLiteral("Versión: %1.%2 Release:%3 Build: %4")
      .arg(kit::FromCp1252(major))
      .arg(PartNumber(minor))
      .arg(release)
      .arg(build);
}

QString RightsLine(int current_year) {
  const int first = shell::version_info::kFirstYear;
  // A year after the first year gives the range "first-current"; the first year itself, or an
  // earlier clock, gives the first year alone.
  const QString years = current_year > first ? QStringLiteral("%1-%2").arg(first).arg(current_year) : QString::number(first);
  return QStringLiteral("© %1 %2").arg(years, QString::fromUtf8(shell::version_info::kTrademark));
}


vAcercade::vAcercade() : TForm(Kind::kDialog, Class()), opener_(&os::OpenWithDefaultProgram) {}

std::shared_ptr<const xbase::ClassInfo> vAcercade::Class() {
  using Self = vAcercade;
  auto object = [](auto member) {
    return std::function<xbase::Value(const Self&)>([member](const Self& self) {
      // A null member reads as an empty value. The nullptr setters below make both properties
      // read-only.
      return self.*member ? xbase::Value::FromObject(self.*member) : xbase::Value();
    });
  };
  static const auto info =
      xbase::ClassBuilder<Self>("VACERCADE", TForm::Class())
          .Property("oMessage", xbase::MemberType::kObject, object(&Self::oMessage), nullptr)
          .Property("oProgressBar", xbase::MemberType::kObject, object(&Self::oProgressBar), nullptr)
          .Method("Timer1Timer", HandlerMethod(&Self::Timer1Timer))
          .Method("HyperLink3Click", HandlerMethod(&Self::HyperLink3Click))
          .Method("FormChar",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    // The sender first, then the key.
                    if (args.size() > 1 && args[1].is_number()) {
                      static_cast<Self&>(self).FormChar(static_cast<int>(args[1].number()));
                    }
                    return xbase::Value();
                  })
          .Method("FormClose", HandlerMethod(&Self::FormClose))
          .Method("FormInitialize", HandlerMethod(&Self::FormInitialize))
          .Method("Label4Create", HandlerMethod(&Self::Label4Create))
          .Method("Label2Create", HandlerMethod(&Self::Label2Create))
          .Build();
  return info;
}

void vAcercade::CreateForm() {
  namespace info = shell::version_info;
  SetCaption(QStringLiteral("Acerca de ..."));
  SetBorderStyle(BorderStyle::kSplash);
  SetClientSize(478, 219);
  QWidget* window = widget();
  window->setFont(SansSerif(8));
  SetBackgroundPicture(kit::Picture(QStringLiteral("VelkoSoftware")), kit::PictureLayout::kStretch);
  // shared_from_this requires that the form already be owned by a shared_ptr when CreateForm runs.
  auto self = shared_from_this();

  oTimer1 = std::make_shared<kit::XTimer>();
  oTimer1->SetInterval(kLifetimeMs);
  oTimer1->SetEvent("OnTimer", self, "Timer1Timer");

  oLabel1 = MakeLabel(*this, QString::fromUtf8(info::kCompany), QRect(8, 64, 123, 15), Arial(8));
  oLabel2 = MakeLabel(*this, QString(), QRect(8, 84, 145, 14), SansSerif(8, true));
  Label2Create();
  const QString contact = QString::fromUtf8(info::kContactAddress);
  const QString support = QString::fromUtf8(info::kSupportAddress);
  oHyperLink1 = MakeLink(*this, info::kContactAddress, QStringLiteral("mailto:") + contact, QRect(8, 28, 120, 14));
  oHyperLink2 = MakeLink(*this, info::kSupportAddress, QStringLiteral("mailto:") + support, QRect(8, 12, 125, 14));
  oLabel3 = MakeLabel(*this, QString::fromUtf8(info::kOwnerNotice), QRect(4, 196, 179, 17), Arial(10));
  oHyperLink3 = MakeLink(*this, info::kWebAddress, QString::fromUtf8(info::kWebAddress), QRect(8, 44, 137, 14));
  oHyperLink3->SetEvent("OnClick", self, "HyperLink3Click");

  oMessage = kit::CreateControl<MessageLine>(*this);
  oMessage->SetBounds(8, 136, kEmptyMessageWidth, 17);
  oMessage->widget()->setFont(SansSerif(10, true));

  oProgressBar = kit::CreateControl<TProgressBar>(*this);
  oProgressBar->SetBounds(4, 160, 470, 26);
  oProgressBar->widget()->hide();

  // Label4Create replaces this placeholder text just below, as Label2Create did for oLabel2.
  oLabel4 = MakeLabel(*this, QStringLiteral("Versión: 0.0.0.0"), QRect(188, 196, 286, 18), SansSerif(10, true),
                      Qt::AlignRight | Qt::AlignVCenter);
  QPalette blue = oLabel4->widget()->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  oLabel4->widget()->setPalette(blue);
  Label4Create();

  SetEvent("OnChar", self, "FormChar");
  SetEvent("OnClose", self, "FormClose");
  SetEvent("OnInitialize", self, "FormInitialize");
  // The timer starts last, after every handler is bound, so the 3 seconds count from the end of
  // construction.
  oTimer1->Start();
}

void vAcercade::Timer1Timer() { Close(); }

void vAcercade::HyperLink3Click() {
  // Keeps the dialog alive through Close, so oHyperLink3 and opener_ can still be used afterwards.
  auto keep_alive = shared_from_this();
  Close();
  // Every click closes the window, but only a supervisor gets the address opened.
  if (!shell::LoggedUserIsSupervisor()) return;
  const QString address = oHyperLink3 ? oHyperLink3->address() : QString();
  if (!address.isEmpty() && opener_) opener_(address.toStdString());
}

void vAcercade::FormChar(int nKey) {
  // 27 is the Escape key.
  if (nKey == 27) Close();
}

void vAcercade::FormClose() {
  // Stopping the timer on close means it cannot close the dialog a second time.
  if (oTimer1) oTimer1->Stop();
}

void vAcercade::FormInitialize() {
  SetOpacity(1.0);
  SetOpacity(kOpacity);
}

void vAcercade::Label4Create() {
  oLabel4->SetText(VersionLine(shell::version_info::kVersion, shell::version_info::kRelease,
                               shell::version_info::kBuild));
}

void vAcercade::Label2Create() { oLabel2->SetText(RightsLine(QDate::currentDate().year())); }

void vAcercade::ShowSplash() {
  if (closed_) return;
  Show();
  // processEvents lets the window paint while start-up keeps the event loop busy.
  QApplication::processEvents();
}

int vAcercade::ShowModal() {
  // A dialog already closed, for example by its timer during start-up, returns its last result
  // without being shown again.
  if (closed_) return modal_result();
  return TForm::ShowModal();
}

void vAcercade::SetMessage(const QString& text) {
  // Does nothing unless oMessage is the MessageLine made in CreateForm.
  if (auto* line = dynamic_cast<MessageLine*>(oMessage.get())) line->Write(text);
}

QString vAcercade::message() const { return oMessage ? oMessage->text() : QString(); }

void vAcercade::Closed() {
  // Marks the dialog closed for ShowSplash and ShowModal.
  closed_ = true;
  TForm::Closed();
}
