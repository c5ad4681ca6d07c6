// Pictures of the presence, messenger and notes windows as the user sees them, for a person to
// look at (under xvfb-run with QT_QPA_PLATFORM=xcb, or offscreen); the PNGs go to
// <build>/screenshots/.

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "presence_home.h"
#include "shell/note_forms.h"
#include "shell/vmessage.h"
#include "shell/vusersonline.h"
#include "support/cut_texts.h"

namespace {

void SavePresenceShot(kit::XForm& form, const char* name) {
  form.Show();
  QApplication::processEvents();
  EXPECT_EQ(testing_support::CutTexts(form.widget()), std::vector<std::string>()) << name;
  std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(form.widget()->grab().save(QString::fromStdString((folder / name).string()), "PNG")) << name;
  form.Close(true);
}

TEST(PresenceScreenshotsTest, PresenceMessengerAndNotesWindows) {
  presence_testing::PresenceHome home;
  for (const char* user : {"ANA", "CAJERO", "LUIS"}) home.AddUser(user);
  auto viewer = home.LogIn("SUPERVISOR", 5, "sup.pc", "10.0.0.3");
  viewer->Lock();
  user_files::HeldInChild luis((home.root() / "Usuarios" / "LUIS.AcV").string());

  auto online = std::make_shared<VUsersOnLine>();
  online->New();
  SavePresenceShot(*online, "vUsersOnLine.png");

  auto message = std::make_shared<vMessage>();
  message->New();
  message->ShowMessage(QStringLiteral("Favor de pasar a caja antes de las 14:00."));
  SavePresenceShot(*message, "vMessage.png");

  auto editor = std::make_shared<NoteEditorForm>(QStringLiteral("SUPERVISOR"));
  editor->New();
  SavePresenceShot(*editor, "note_editor.png");

  shell::BroadcastNote note{1, xbase::MakeDate(2026, 12, 14), "08:30", "SUPERVISOR",
                            "El viernes se hace inventario: cierren la caja a las 13:00 y entreguen los "
                            "comprobantes del mes. <b>Gracias</b>."};
  auto sheet = std::make_shared<NoteViewerForm>(note, true);
  sheet->New();
  SavePresenceShot(*sheet, "note_viewer.png");
}

}  // namespace
