// The presence, messenger and notes windows as the user sees them: each opens with its title and
// what it is there to show, no text cut, painted. The pictures go to <build>/screenshots/ for a
// person to look at (under xvfb-run with QT_QPA_PLATFORM=xcb, or offscreen).

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "presence_home.h"
#include "shell/note_forms.h"
#include "shell/vmessage.h"
#include "shell/vusersonline.h"
#include "support/shown_texts.h"

namespace {

TEST(PresenceScreenshotsTest, PresenceMessengerAndNotesWindows) {
  presence_testing::PresenceHome home;
  for (const char* user : {"ANA", "CAJERO", "LUIS"}) home.AddUser(user);
  auto viewer = home.LogIn("SUPERVISOR", 5, "sup.pc", "10.0.0.3");
  viewer->Lock();
  user_files::HeldInChild luis((home.root() / "Usuarios" / "LUIS.AcV").string());

  auto online = std::make_shared<VUsersOnLine>();
  online->New();
  testing_support::ShowAndCheck(*online, "vUsersOnLine.png", QStringLiteral("Usuarios Conectados"),
                                {QStringLiteral("SUPERVISOR"), QStringLiteral("LUIS"), QStringLiteral("Usuarios:")});

  auto message = std::make_shared<vMessage>();
  message->New();
  message->ShowMessage(QStringLiteral("Favor de pasar a caja antes de las 14:00."));
  testing_support::ShowAndCheck(*message, "vMessage.png", QStringLiteral("Message"),
                                {QStringLiteral("Favor de pasar a caja antes de las 14:00.")});

  auto editor = std::make_shared<NoteEditorForm>(QStringLiteral("SUPERVISOR"));
  editor->New();
  testing_support::ShowAndCheck(*editor, "note_editor.png", QStringLiteral("Mensaje"), {QStringLiteral("SUPERVISOR")});

  shell::BroadcastNote note{1, xbase::MakeDate(2026, 12, 14), "08:30", "SUPERVISOR",
                            "El viernes se hace inventario: cierren la caja a las 13:00 y entreguen los "
                            "comprobantes del mes. <b>Gracias</b>."};
  auto sheet = std::make_shared<NoteViewerForm>(note, true);
  sheet->New();
  testing_support::ShowAndCheck(*sheet, "note_viewer.png", QStringLiteral("Mensaje"),
                                {QStringLiteral("El viernes se hace inventario"), QStringLiteral("SUPERVISOR")});
}

}  // namespace
