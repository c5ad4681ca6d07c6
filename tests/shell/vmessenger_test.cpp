// The messenger over a real Messnger table, and its window.

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/kit/app/x_timer.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/dates.h"
#include "presence_home.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tmemo.h"
#include "shell/vmessage.h"
#include "shell/vmessenger.h"
#include "support/modal_boxes.h"

namespace {

using presence_testing::PresenceHome;
using testing_support::BoxDriver;

// Every row has the same date, time and sender; only the recipient and text vary.
void AddMessages(const std::string& path, const std::vector<std::pair<std::string, std::string>>& messages) {
  std::unique_ptr<kit::XDbfDataSet> table;
  ASSERT_TRUE(kit::XDbfDataSet::Open(os::Env::Default(), path, {}, table).ok());
  for (const auto& [to, text] : messages) {
    ASSERT_TRUE(table->FastAddNew());
    table->FieldPut("FECHA", xbase::Value::FromDate(xbase::MakeDate(2026, 12, 14)));
    table->FieldPut("HORA", xbase::Value::Text("10:00:00"));
    table->FieldPut("ENVIA", xbase::Value::Text("SUPERVISOR"));
    table->FieldPut("RECIBE", xbase::Value::Text(to));
    table->FieldPut("MENSAJE", xbase::Value::Text(text));
    ASSERT_TRUE(table->FastUpdate());
  }
}

// The user name is set before Activate so the first pass already knows whose messages to pick.
// Without a presenter, messages open the real window, as the stacking test needs.
std::shared_ptr<vMessenger> StartedMessenger(const std::string& user, std::vector<std::string>* shown = nullptr) {
  auto messenger = std::make_shared<vMessenger>();
  messenger->New(nullptr);
  messenger->Set("cIAm", xbase::Value::Text(user));
  if (shown != nullptr) messenger->set_presenter([shown](const std::string& text) { shown->push_back(text); });
  messenger->Activate();
  return messenger;
}

TEST(VMessengerTest, AMessageForExactlyThisUserShowsOncePerRun) {
  PresenceHome home;
  std::vector<std::string> shown;
  auto messenger = StartedMessenger("ANA", &shown);
  ASSERT_TRUE(messenger->enabled());
  EXPECT_EQ(messenger->timer()->interval(), 200000);
  const std::string path = home.system() + "/Messnger.dbf";
  ASSERT_TRUE(std::filesystem::exists(home.system() + "/Messnger.cdx"));
  // "ANABEL" and "AN" share a prefix with "ANA"; only the exact recipient matches, and the text is
  // trimmed before it is shown.
  AddMessages(path, {{"ANABEL", "para Anabel"}, {"ANA", "  Pase a caja  "}, {"AN", "para An"}});
  // Three passes show the message once, because the messenger remembers within a run what it has
  // already shown.
  for (int pass = 0; pass < 3; ++pass) messenger->TaskCheck();
  EXPECT_EQ(shown, std::vector<std::string>{"Pase a caja"});
  messenger->Free();
  EXPECT_FALSE(AppData().Get("oDBFMessenger").is_object());

  // The next run shows it again: nothing was written.
  std::vector<std::string> next_run;
  auto again = StartedMessenger("ANA", &next_run);
  again->TaskCheck();
  EXPECT_EQ(next_run, std::vector<std::string>{"Pase a caja"});
  again->Free();
}

TEST(VMessengerTest, WindowsNeverStackWhileTheTimerFires) {
  PresenceHome home;
  home.AddUser("ANA");
  home.AddUser("LUIS");
  auto messenger = StartedMessenger("ANA");
  AddMessages(home.system() + "/Messnger.dbf", {{"ANA", "Primero"}, {"ANA", "Segundo"}});
  // A 5 ms interval lets the timer fire many times while a window is still open.
  messenger->timer()->SetInterval(5);
  messenger->timer()->Start();
  std::vector<std::string> texts;
  int open_at_once = 0;
  {
    // The callback runs for each box shown and counts the visible top-level "Message" windows at
    // that moment.
    BoxDriver driver([&](QWidget* box) {
      int open = 0;
      for (QWidget* window : QApplication::topLevelWidgets()) open += window->isVisible() && window->windowTitle() == "Message";
      open_at_once = std::max(open_at_once, open);
      // The timer is stopped while a window is open, which is what keeps a second window from
      // opening on top of the first.
      EXPECT_FALSE(messenger->timer()->active()) << "the timer waits while the window is open";
      auto* memo = box->findChild<QPlainTextEdit*>();
      texts.push_back(memo != nullptr ? memo->toPlainText().toStdString() : "");
      // The users are the recipients offered.
      testing_support::Click(box, QStringLiteral("&Cancelar"));
    });
    // qWaitFor keeps processing events for up to 10 seconds until both messages have been shown
    // and dismissed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.shown() >= 2; }, 10000));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Primero", "Segundo"}));
  EXPECT_EQ(open_at_once, 1);
  // The timer is running again after the last window closes.
  EXPECT_TRUE(messenger->timer()->active());
  messenger->Free();
  // Free stops the timer as well as closing the table.
  EXPECT_FALSE(messenger->timer()->active());
}

TEST(VMessengerTest, SendingIsNotAvailableAndKeepsTheText) {
  PresenceHome home;
  home.AddUser("ANA");
  home.AddUser("LUIS");
  auto window = std::make_shared<vMessage>();
  window->New();
  window->ShowMessage(QStringLiteral("<i>hola</i>"));
  // The recipients list is filled from the users folder in name order.
  EXPECT_EQ(window->oLBNicks->items(), (QStringList{QStringLiteral("ANA"), QStringLiteral("LUIS")}));
  std::vector<std::string> said;
  {
    BoxDriver boxes([&](QWidget* box) {
      said.push_back(testing_support::BoxText(box).toStdString());
      testing_support::Click(box, QStringLiteral("&Aceptar"));
    });
    ASSERT_TRUE(window->oBtnDo->enabled());
    // The send button shows a notice box, which the driver accepts, and leaves the message text in
    // place.
    window->BtnDoClick();
  }
  EXPECT_EQ(said, std::vector<std::string>{"El env\xC3\xADo de mensajes no est\xC3\xA1 disponible."});
  EXPECT_EQ(window->ommMessage->text(), QStringLiteral("<i>hola</i>"));
  window->ommMessage->SetText(QString());
  // The send button's state follows the memo: an empty text disables it.
  window->RequestFormState();
  EXPECT_FALSE(window->oBtnDo->enabled());
  window->Close(true);

  // Without user files the window says so and closes.
  std::filesystem::remove(home.root() / "Usuarios" / "ANA.AcV");
  std::filesystem::remove(home.root() / "Usuarios" / "LUIS.AcV");
  said.clear();
  auto empty = std::make_shared<vMessage>();
  // The driver is installed before New, so it catches the notice box whichever of New or ShowModal
  // shows it.
  BoxDriver boxes([&](QWidget* box) {
    said.push_back(testing_support::BoxText(box).toStdString());
    testing_support::Click(box, QStringLiteral("&Aceptar"));
  });
  empty->New();
  empty->ShowModal();
  EXPECT_EQ(said, std::vector<std::string>{"No se Encontraron Usuarios"});
}

}  // namespace
