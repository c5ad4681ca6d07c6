// Saves a picture of the maximised frame with its bars, its status panels and a child window,
// for a person to look at: build-test/screenshots/frame.png. Under xvfb-run with
// QT_QPA_PLATFORM=xcb it shows what a user sees; offscreen it checks the same layout.

#include <filesystem>

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_menu.h"
#include "screen/forms/ttoolbar.h"
#include "frame_test_support.h"

namespace {

using frame_testing::FrameHome;
using frame_testing::RecordingFrame;

// A child window with a caption, a label and an edit at fixed bounds, so that the picture shows a
// child with content.
class SampleChild : public TForm {
 public:
  SampleChild() : TForm(Kind::kMdiChild) {}
  void CreateForm() override {
    SetCaption(QStringLiteral("Fondos Fijos [FondoFijo]"));
    auto label = kit::CreateControl<kit::XLabel>(*this);
    label->SetBounds(16, 16, 200, 22);
    label->SetText(QStringLiteral("Fecha del periodo:"));
    auto edit = kit::CreateControl<kit::XEdit>(*this);
    edit->SetBounds(16, 40, 200, 22);
  }
};

TEST(FrameScreenshotTest, TheMaximisedFrameShowsItsBarsPanelsAndAChild) {
  FrameHome home;
  kit::Application().Set("cVersion", xbase::Value::Text("1.0.0.1"));
  // The literal is split after the \xED escape so that the following "a" is not read as one more
  // hex digit.
  AppData().AddData("EMPRESA_Nombre", xbase::Value::Text("Papeler\xED" "a La Esperanza"));
  auto frame = std::make_shared<RecordingFrame>();
  // Every menu except "&Salir" gets a submenu, so "&Salir" stays a plain command on the bar.
  frame->bar_menu = [](RecordingFrame& owner) {
    auto bar = kit::CreateControl<kit::XMenuBar>(owner);
    for (const char* text : {"&Salir", "&Fondos", "&Catálogos", "&Utilerías", "&Ventana"}) {
      auto item = std::make_shared<kit::XMenuItem>();
      item->Create(*bar, QString::fromUtf8(text));
      if (QString::fromUtf8(text) != QStringLiteral("&Salir")) item->submenu();
    }
    owner.SetMenuBar(bar);
  };
  frame->button_bar = [](RecordingFrame& owner) {
    TToolBar& bar = *owner.tool_bar();
    for (const char* picture : {"bFactory", "bDate", "bUserMsg", "", "bClock19"}) {
      auto button = std::make_shared<TToolButton>();
      // The empty name is created with true as the second argument and gets no icon. Each button's
      // text is its picture name without the first letter, so "bDate" shows "Date".
      button->Create(bar, *picture == '\0');
      if (*picture != '\0') button->action()->setIcon(kit::PictureIcon(QString::fromLatin1(picture)));
      button->SetText(QString::fromLatin1(picture).mid(1));
    }
  };
  frame->New();
  frame->Show();
  // The child is launched after Show, so it opens inside a frame that is already on screen.
  frame->Launch(std::make_shared<SampleChild>());

  QWidget* window = frame->widget();
  // Maximised, or where no window manager maximises, as large as the screen allows.
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  // Eight pixels of slack cover setups where no window manager maximises and the frame is only
  // sized to the screen.
  EXPECT_GE(window->width(), QGuiApplication::primaryScreen()->availableGeometry().width() - 8);
  const QRect status = frame->status_bar()->widget()->geometry();
  // The status bar ends at the window's last row, and the MDI area lies between the rebar and the
  // status bar.
  EXPECT_EQ(status.bottom(), window->height() - 1);
  EXPECT_GE(frame->mdi_area()->geometry().top(), frame->rebar()->widget()->geometry().bottom());
  EXPECT_LE(frame->mdi_area()->geometry().bottom(), status.top());
  EXPECT_EQ(frame->Children().size(), 1u);

  // The picture goes under the build folder, and the screenshots folder is created if absent.
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(window->grab().save(QString::fromStdString((folder / "frame.png").string())));
  // Closing must succeed, which ends the frame before FrameHome restores the settings and the
  // current folder.
  EXPECT_TRUE(frame->Close(true));
}

}  // namespace
