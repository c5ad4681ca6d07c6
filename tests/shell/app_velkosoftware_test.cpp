/*
 * Drives the application's main frame through its life: construction, the start that Show runs,
 * child windows, closing, rights listings, menu and tool-bar state, help, the working date and the
 * splash. Each case sets settings through AppData() before New(), builds a RecordingFrame under
 * the fixture's FrameHome folder, and checks the recorded Steps(), the status bar, the tool bar
 * and the application state. New() and Show() are separate calls: New() runs the initialisation
 * and may leave a start refusal, and Show() then either runs the start or only ends the run. Cases
 * that need a fresh application call kit::ResetApplication first, and most end with Close so the
 * next case starts with no main form.
 */
#include "shell/app_velkosoftware.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/kit/app/x_export_info.h"
#include "platform/kit/data/data_source.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdatasource.h"
#include "screen/forms/tmenuitem.h"
#include "screen/forms/ttoolbar.h"
#include "shell/frame_settings.h"
#include "shell/rights_entries.h"
#include "shell/vacercade.h"
#include "support/modal_boxes.h"
#include "support/native_block.h"
#include "frame_test_support.h"

namespace {

using frame_testing::FrameHome;
using frame_testing::RecordingFrame;
using frame_testing::Steps;
using xbase::Value;

using testing_support::Block;

// Flattens rights entries into comparable strings: each entry is an array whose first element is
// the text, whose second is the right number (truncated to int) and whose optional third is
// appended, so {"i2Fondos", 131, "Fondos"} becomes "i2Fondos|131|Fondos" and {"m1Botones", 0}
// becomes "m1Botones|0".
std::vector<std::string> Texts(const Value& entries) {
  std::vector<std::string> texts;
  for (const Value& entry : entries.array()) {
    texts.push_back(entry.array()[0].text() + "|" + std::to_string(static_cast<int>(entry.array()[1].number())) +
                    (entry.array().size() > 2 ? "|" + entry.array()[2].text() : ""));
  }
  return texts;
}

// The text of a message box, without the line end the box adds.
QString BannerText(QWidget* box) {
  // A box without a label named "banner" yields an empty string, so the caller's comparison fails
  // instead of dereferencing null.
  auto* banner = box->findChild<QLabel*>(QStringLiteral("banner"));
  return banner != nullptr ? banner->text().trimmed() : QString();
}

// Reads the lConnected flag of the kit source behind "oDataSource"; the reference dynamic_cast
// throws std::bad_cast if that object is not a TDataSource.
bool DataSourceConnected() { return dynamic_cast<TDataSource&>(AppData().Get("oDataSource").object()).kit_source().lConnected; }

// A child window class of the product, and a second one.
class FundWindow : public TForm {
 public:
  // Opens as an MDI child of the frame, so it is one of the frame's Children() once launched.
  FundWindow() : TForm(Kind::kMdiChild, Class()) {}
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    // The class info is built once, on first call, and shared by every FundWindow; Launch treats
    // windows of this one class as the same window.
    static const auto info = xbase::ClassBuilder<FundWindow>("TFONDOSFIJOS", TForm::Class()).Build();
    return info;
  }
};

// Fixture whose home_ member provides the folder the tests write settings, the Datos folder and
// the help folder under.
class FrameTest : public ::testing::Test {
 protected:
  // Construction without any hooks or events; tests that must set events or hooks before New()
  // build the frame by hand instead.
  std::shared_ptr<RecordingFrame> NewFrame() {
    auto frame = std::make_shared<RecordingFrame>();
    frame->New();
    return frame;
  }
  FrameHome home_;
};

// Runs once per mode so that each setting is seen both true and false.
TEST_F(FrameTest, ConstructionRunsItsStepsInOrderAndMultiCompanyModeSkipsTheTables) {
  for (const bool multi_company : {false, true}) {
    Steps().clear();
    AppData().AddData("lMultiEmpresas", Value::Logical(multi_company));
    // The PDF flag follows the mode and the mail flag opposes it, so the export checks below fail
    // if either value is fixed instead of copied.
    AppData().AddData("lPDFButton", Value::Logical(multi_company));
    AppData().AddData("lMailButton", Value::Logical(!multi_company));
    auto frame = std::make_shared<RecordingFrame>();
    frame->SetEvent("OnPostAppInit", kit::Handler::Block(Block([](std::span<const Value>) {
                      Steps().push_back("OnPostAppInit");
                      return Value();
                    })));
    frame->New();
    std::vector<std::string> expected = {"INITSYSTEM(FondoFijoV.Ini)", "FormInitialize", "OpenSplash"};
    // Opening the tables is the only step that depends on the mode; it comes after the splash
    // opens and before OnPostAppInit.
    if (!multi_company) expected.push_back("UseDataBases(datos)(paneles)");
    expected.push_back("OnPostAppInit");
    EXPECT_EQ(Steps(), expected) << "multi-company " << multi_company;
    EXPECT_EQ(&AppData().Get("oMainForm").object(), frame.get());
    EXPECT_EQ(kit::XForm::MainForm(), frame);
    EXPECT_TRUE(kit::Application().use_return());
    // The preview's export buttons follow the settings.
    EXPECT_EQ(kit::ExportInfo()->Get("lImgPDFButton").logical(), multi_company);
    EXPECT_EQ(kit::ExportInfo()->Get("lMailButton").logical(), !multi_company);
    EXPECT_NE(frame->mdi_area(), nullptr);
    EXPECT_TRUE(AppData().Get("oDSourceCalendar").is_object());
    EXPECT_TRUE(AppData().Get("oDataSourceTemp").is_object());
    // Close(true) forces the close; it returns true so the next pass starts with no main form.
    EXPECT_TRUE(frame->Close(true));
  }
}

// Checks both where the company settings file is looked for and that its values replace the
// application's.
TEST_F(FrameTest, TheCompanyIniOfTheSystemFolderOverridesTheApplicationsCompanyName) {
  struct Case {
    const char* system_folder;
    const char* file;  // as it lies on disk
  };
  // The second case gives the folder setting with a backslash and in mixed case, while the file on
  // disk uses a lower-case folder and an upper-case name, so the lookup must map the separator and
  // ignore case.
  const Case cases[] = {{"", "EmpresaV.Ini"}, {"Sistema\\", "sistema/EMPRESAV.INI"}};
  for (const Case& c : cases) {
    AppData().AddData("DIR_Sistema", Value::Text(c.system_folder));
    AppData().AddData("EMPRESA_Nombre", Value::Text("De la aplicaci\xF3n"));
    // The name is padded with spaces on both sides; the next check expects them trimmed.
    frame_testing::WriteFile(home_.path() / c.file, "[EMPRESA]\r\nNombre=  Papeler\xED" "a Sol  \r\nMultiEmpresa=7\r\n");
    auto frame = NewFrame();
    EXPECT_EQ(TrimmedText(AppData().Get("EMPRESA_Nombre")), "Papeler\xED" "a Sol") << c.file;
    EXPECT_EQ(AppData().Get("MultiEmpresa").text(), "7") << c.file;
    // Status panel 1 shows the company name read from the file, not the application's default.
    EXPECT_EQ(frame->status_bar()->panels()[1].text, QStringLiteral("Papelería Sol")) << c.file;
    EXPECT_TRUE(frame->Close(true));
    // Removing the file keeps one case's settings from being found by the next case.
    std::filesystem::remove(home_.path() / c.file);
  }
}

// Checks the status bar's image list and the layout of each of its eight panels.
TEST_F(FrameTest, TheStatusBarHasItsElevenPicturesAndEightPanels) {
  kit::Application().Set("cVersion", Value::Text("1.0.0.1"));
  auto frame = std::make_shared<RecordingFrame>();
  Value extra = Value::NewArray();
  extra.array() = {Value::Text("bFactory")};
  // The frame's own images are added after the bar's eleven, so setting this before New() gives a
  // count of twelve.
  frame->Set("aTBImages", extra);
  frame->New();
  kit::XStatusBar& bar = *frame->status_bar();
  EXPECT_EQ(bar.Get("Cargo").number(), 0);
  // Image numbers are 1-based: 1 to 11 are the bar's own pictures and 12 is the added "bFactory".
  ASSERT_EQ(bar.image_list().count(), 12);
  EXPECT_EQ(bar.image_list().name(1), QStringLiteral("bDate"));
  EXPECT_EQ(bar.image_list().name(11), QStringLiteral("bClock19"));
  EXPECT_EQ(bar.image_list().name(12), QStringLiteral("bFactory"));
  for (int number = 1; number <= 12; ++number) EXPECT_FALSE(bar.image_list().image(number).isNull()) << number;

  struct Expected {
    int image;
    bool centred;
    bool stretches;
    int width;  // fixed panels only
  };
  // One row per panel: image number, centred text, whether it stretches, and a fixed width checked
  // only for panels that do not stretch (for example panel 3 uses image 2, is centred and is 170
  // wide).
  const Expected expected[] = {{0, false, false, 140}, {3, false, true, 0},  {0, false, true, 0},  {2, true, false, 170},
                               {1, true, false, 95},   {0, true, false, 80}, {4, true, false, 90}, {0, false, false, 10}};
  ASSERT_EQ(bar.panels().size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const auto& panel = bar.panels()[i];
    EXPECT_EQ(panel.image, expected[i].image) << i;
    EXPECT_EQ(panel.label->alignment() == Qt::AlignCenter, expected[i].centred) << i;
    EXPECT_EQ(panel.auto_size, expected[i].stretches) << i;
    if (!expected[i].stretches) {
      EXPECT_EQ(panel.width, expected[i].width) << i;
    }
    // The first seven panels are raised and only the last one is sunken.
    EXPECT_EQ(panel.label->frameShadow(), i < 7 ? QFrame::Raised : QFrame::Sunken) << i;
  }
  // Panel 0 holds a year range that ends with the current year.
  EXPECT_TRUE(bar.panels()[0].text.contains(QStringLiteral("2005-%1").arg(QDate::currentDate().year())));
  EXPECT_TRUE(bar.panels()[2].text.isEmpty());
  EXPECT_TRUE(bar.panels()[3].text.contains(QLatin1Char(':')));
  EXPECT_EQ(bar.panels()[4].kind, kit::XStatusBar::PanelKind::kDate);
  EXPECT_EQ(bar.panels()[5].text, QStringLiteral("Ver.: 1.0.0.1"));
  // The frame records panel numbers in "oTBUpdate" and in the application's "oPanEnterprise" so
  // that other code can find those panels.
  EXPECT_EQ(frame->Get("oTBUpdate").number(), 6);
  EXPECT_EQ(AppData().Get("oPanEnterprise").number(), 2);

  // Other code writes a panel at its position plus the bar's Cargo.
  bar.Set("Cargo", Value::Integer(1));
  // Cargo starts at 0; after it is set to 1, the frame's StatusPanel(5) is still expected to give
  // 5.
  EXPECT_EQ(frame->StatusPanel(5), 5);
  EXPECT_TRUE(frame->Close(true));
}

// Each case fails one start-up condition and checks how far the start gets before it ends the run.
TEST_F(FrameTest, TheStartUpRunsItsStepsAndEndsTheRunAtEachFailure) {
  struct Case {
    const char* name;
    bool data_folder;
    bool login_ok;
    bool lock_ok;
    std::vector<std::string> steps;
    bool ends;
  };
  // The user's file is locked right after the log-in, before the menus are built for him.
  const std::vector<std::string> all = {"UpdateCheck", "HoldSplash", "LogIn",         "LockUser",
                                        "BarMenu",     "ButtonBar",  "ReleaseSplash", "OnUseEnterprise"};
  // Each failure stops right after the step that failed: no LockUser after a cancelled log-in, no
  // BarMenu after a failed lock, and no steps at all without a data folder.
  const Case cases[] = {
      {"todo bien", true, true, true, all, false},
      {"sin carpeta de datos", false, true, true, {}, true},
      {"acceso cancelado", true, false, true, {"UpdateCheck", "HoldSplash", "LogIn"}, true},
      {"usuario bloqueado", true, true, false, {"UpdateCheck", "HoldSplash", "LogIn", "LockUser"}, true},
  };
  for (const Case& c : cases) {
    // Clears the terminated flag and the data sources that the previous case's ended run left
    // behind.
    kit::ResetApplication();
    if (!c.data_folder) std::filesystem::remove_all(home_.path() / "Datos");
    auto frame = NewFrame();
    frame->login_ok = c.login_ok;
    frame->lock_ok = c.lock_ok;
    // The frame is captured by reference; the handler checks that the event receives the frame as
    // its first argument.
    frame->SetEvent("OnUseEnterprise", kit::Handler::Block(Block([&](std::span<const Value> args) {
                      EXPECT_EQ(&args[0].object(), frame.get());
                      Steps().push_back("OnUseEnterprise");
                      return Value();
                    })));
    Steps().clear();
    // A missing data folder refuses the start before anything is built; whoever started the
    // frame shows the refusal, which names the folder and its setting.
    const std::string data_folder = (home_.path() / "Datos").string() + "/";
    // The refusal is decided during New(), so it can be checked before Show().
    EXPECT_EQ(frame->start_refusal().empty(), c.data_folder) << c.name;
    if (!c.data_folder) {
      // rfind with a start position of 0 can only match at the beginning, which makes this a
      // starts-with check on the refusal text.
      EXPECT_EQ(frame->start_refusal().rfind("No se encontr\xF3 la carpeta de datos \xAB" + data_folder +
                                                 "\xBB\r\n(FondoFijoV.Ini, [DIR] Datos=Datos\\)",
                                             0),
                0u)
          << frame->start_refusal();
    }
    // Any message box would be dismissed with Esc, but the next checks expect none, because Show
    // never shows the refusal itself.
    testing_support::BoxDriver driver([](QWidget* box) { testing_support::PressEsc(box); });
    frame->Show();
    EXPECT_EQ(Steps(), c.steps) << c.name;
    EXPECT_EQ(driver.shown(), 0) << c.name;
    EXPECT_EQ(kit::Application().terminated(), c.ends) << c.name;
    EXPECT_EQ(frame->widget()->isVisible(), !c.ends) << c.name;
    // Ending the run closed the tables' data sources too.
    EXPECT_EQ(kit::DataSources().empty(), c.ends) << c.name;
    frame->Close(true);
    // Recreates the data folder that the missing-folder case removed, so later cases and tests
    // find it.
    std::filesystem::create_directories(home_.path() / "Datos");
  }
}

// Maps each desktop position setting to a picture layout and checks the fall-backs.
TEST_F(FrameTest, TheDesktopPictureTakesTheLayoutItsSettingNames) {
  // The layout a plain form has by default; it is the expected result for any value the frame does
  // not recognise.
  const kit::PictureLayout kit_default = std::make_shared<kit::XForm>()->background_layout();
  struct Case {
    const char* image;
    const char* position;
    kit::PictureLayout layout;
  };
  // "Centrar" is not one of the four recognised words and so keeps the default layout; an empty
  // image name also keeps the default, even with a valid position.
  const Case cases[] = {
      {"bDate", "Normal", kit::PictureLayout::kTopLeft}, {"bDate", "Centrado", kit::PictureLayout::kCenter},
      {"bDate", "Mosaico", kit::PictureLayout::kTile},   {"bDate", "Expandir", kit::PictureLayout::kStretch},
      {"bDate", "Centrar", kit_default},                 {"", "Centrado", kit_default},
  };
  for (const Case& c : cases) {
    AppData().AddData("Desktop_Image", Value::Text(c.image));
    AppData().AddData("Desktop_Position", Value::Text(c.position));
    auto frame = NewFrame();
    // The picture is loaded only when an image name is given.
    EXPECT_EQ(frame->background_picture().isNull(), *c.image == '\0') << c.image << " " << c.position;
    EXPECT_EQ(frame->background_layout(), c.layout) << c.image << " " << c.position;
    EXPECT_TRUE(frame->Close(true));
  }
}

// A tool bar as the product's: the funds button, a separator and the exit button, which is
// enabled while no child window is open.
void FundsToolBar(RecordingFrame& frame) {
  TToolBar& bar = *frame.tool_bar();
  auto funds = std::make_shared<TToolButton>();
  funds->Create(bar);
  funds->SetText(QStringLiteral("Fondos"));
  // Created with the separator flag set, this becomes the middle of the three buttons, so front()
  // is the funds button and back() is the exit button.
  std::make_shared<TToolButton>()->Create(bar, true);
  auto exit = std::make_shared<TToolButton>();
  exit->Create(bar);
  exit->SetText(QStringLiteral("Salir"));
  // A weak reference, because the handler lives on a button of the frame's own bar; a strong
  // capture would make the frame keep itself alive.
  std::weak_ptr<xbase::Object> weak_frame = frame.weak_from_this();
  exit->SetEvent("OnCheckState", kit::Handler::Block(Block([weak_frame](std::span<const Value>) {
                   auto owner = std::static_pointer_cast<RecordingFrame>(weak_frame.lock());
                   // Once the frame is gone the button reports disabled; otherwise it is enabled
                   // only when no child window is open.
                   return Value::Logical(owner && owner->Children().empty());
                 })));
}

// Covers Launch's two modes and the tool-bar state that follows the number of open children.
TEST_F(FrameTest, LaunchOpensOneWindowPerClassAndTheExitButtonWaitsForTheLastToClose) {
  auto frame = NewFrame();
  frame->button_bar = FundsToolBar;
  frame->Show();
  auto& buttons = frame->tool_bar()->buttons();
  EXPECT_TRUE(buttons.back()->enabled());

  auto first = std::make_shared<FundWindow>();
  frame->Launch(first);
  ASSERT_EQ(frame->Children().size(), 1u);
  // Launch, by default, records the frame in the child's "oParent2".
  EXPECT_EQ(&first->Get("oParent2").object(), frame.get());
  EXPECT_FALSE(buttons.back()->enabled());
  EXPECT_TRUE(buttons.front()->enabled());

  // A second window of the same class is not added while the first is open.
  frame->Launch(std::make_shared<FundWindow>());
  EXPECT_EQ(frame->Children().size(), 1u);

  auto second = std::make_shared<FundWindow>();
  // With false, Launch adds the window even though one of its class is open, and leaves "oParent2"
  // unset.
  frame->Launch(second, false);
  EXPECT_EQ(frame->Children().size(), 2u);
  EXPECT_TRUE(second->Get("oParent2").is_nil());

  first->Close();
  // One child is still open, so the exit button stays disabled.
  EXPECT_FALSE(buttons.back()->enabled());
  second->Close();
  EXPECT_TRUE(frame->Children().empty());
  EXPECT_TRUE(buttons.back()->enabled());

  // In multi-company mode the first button waits as well.
  AppData().AddData("lMultiEmpresas", Value::Logical(true));
  // The funds button was enabled with a child open before; only the multi-company setting changes
  // that here.
  frame->Launch(std::make_shared<FundWindow>());
  EXPECT_FALSE(buttons.front()->enabled());
  EXPECT_TRUE(frame->Close(true));
}

// A child that refuses to close must stop the whole close, and the data and the run must stay up.
TEST_F(FrameTest, ARefusingChildStopsTheCloseAndTheTablesStayOpen) {
  auto frame = NewFrame();
  frame->Show();
  auto child = std::make_shared<FundWindow>();
  bool allow = false;
  // The handler reads allow by reference, so setting allow later changes the child's answer
  // without setting the event again.
  child->SetEvent("OnCloseQuery", kit::Handler::Block(Block([&](std::span<const Value>) { return Value::Logical(allow); })));
  frame->Launch(child);

  EXPECT_FALSE(frame->Close());
  EXPECT_TRUE(frame->widget()->isVisible());
  EXPECT_TRUE(DataSourceConnected());
  // Closing through the window's own close box goes through the same query and is refused in the
  // same way.
  frame->widget()->close();  // the close box
  EXPECT_TRUE(frame->widget()->isVisible());
  EXPECT_TRUE(DataSourceConnected());
  EXPECT_FALSE(kit::Application().terminated());

  allow = true;
  // Once the child agrees, an unforced Close closes the children, disconnects the data source and
  // ends the run, in that order of checks.
  EXPECT_TRUE(frame->Close());
  EXPECT_TRUE(frame->Children().empty());
  EXPECT_FALSE(DataSourceConnected());
  EXPECT_TRUE(kit::Application().terminated());
}

// The product's menu bar: the exit command first, the utilities and window menus last.
void ProductMenu(RecordingFrame& frame) {
  auto bar = kit::CreateControl<kit::XMenuBar>(frame);
  // Each item carries its right in "nId_Check"; a right of 0 marks an item that needs no right.
  auto add = [](auto& owner, const QString& text, int right) {
    auto item = std::make_shared<TMenuItem>();
    item->Create(owner, text);
    item->Set("nId_Check", Value::Integer(right));
    return item;
  };
  add(*bar, QStringLiteral("&Salir"), 0);
  auto catalogs = add(*bar, QStringLiteral("&Catálogos"), 5);
  add(catalogs->submenu(), QStringLiteral("&Conceptos"), 10);
  // A separator, created with an empty text and the separator flag.
  std::make_shared<TMenuItem>()->Create(catalogs->submenu(), QString(), true);
  add(catalogs->submenu(), QStringLiteral("Sin derecho"), 0);
  auto more = add(catalogs->submenu(), QStringLiteral("&Más"), 0);
  add(more->submenu(), QStringLiteral("&Exportar"), 12);
  add(*bar, QStringLiteral("&Reportes"), 20);
  add(*bar, QStringLiteral("Ayuda rápida"), 0);
  // Calling submenu() gives these two menus a submenu even though it stays empty.
  add(*bar, QStringLiteral("&Utilerías"), 30)->submenu();
  add(*bar, QStringLiteral("&Ventana"), 31)->submenu();
  frame.SetMenuBar(bar);
  // The bar is also stored in the frame's "oMenu", where other code reads the menu from.
  frame.Set("oMenu", bar->SelfValue());
}

// Rights entries come from three sources: the menu bar, the tool bar and an application event.
TEST_F(FrameTest, RightsEntriesListTheMenusToolBarAndApplicationEntries) {
  auto frame = NewFrame();
  frame->bar_menu = ProductMenu;
  frame->button_bar = [](RecordingFrame& owner) {
    TToolBar& bar = *owner.tool_bar();
    auto add = [&](const char* id, int right, bool separator = false) {
      auto button = std::make_shared<TToolButton>();
      button->Create(bar, separator);
      button->Set("cID_Check", Value::Text(id));
      button->Set("nID_Check", Value::Integer(right));
    };
    // Only buttons with a non-empty "cID_Check" are expected in the listing; separators and the
    // button with an empty id are left out.
    add("Fondos", 131);
    add("", 0, true);
    add("", 4);
    add("Sistema", 3);
    add("", 0, true);
    add("Salir", 9);
  };
  // The event receives the prepared entries as its second argument and returns the list to use,
  // here with one more entry appended.
  frame->SetEvent("OnItemsFromUser", kit::Handler::Block(Block([](std::span<const Value> args) {
                    Value entries = args[1];
                    Value extra = Value::NewArray();
                    extra.array() = {Value::Text("i2Extra"), Value::Integer(250)};
                    entries.array().push_back(extra);
                    return entries;
                  })));
  frame->Show();

  // Left out are the first item ("Salir"), the separator, items of right 0 with no submenu, and
  // the last two menus; "Más" has right 0 but is kept because it holds a submenu.
  EXPECT_EQ(Texts(frame->GetItemsMenu()),
            (std::vector<std::string>{"m1Accesos|0", "m2Cat\xE1logos|5", "i3Conceptos|10", "m4M\xE1s|0", "i5Exportar|12",
                                      "i1Reportes|20"}));
  // The last button, "Salir", is not listed although it has an id and a right.
  EXPECT_EQ(Texts(frame->GetItemsToolBar()),
            (std::vector<std::string>{"m1Botones|0", "i2Fondos|131|Fondos", "i2Sistema|3|Sistema"}));
  EXPECT_EQ(Texts(frame->GetItemsFromUser()), (std::vector<std::string>{"m1Otros Controles|0", "i2Extra|250"}));

  // A bar of two items lists only its root.
  auto small = std::make_shared<TToolBar>();
  small->Create(*frame->rebar());
  for (int i = 0; i < 2; ++i) {
    auto button = std::make_shared<TToolButton>();
    button->Create(*small);
    button->Set("cID_Check", Value::Text("Uno"));
  }
  // Both buttons have a non-empty id, yet neither appears.
  EXPECT_EQ(Texts(ToolBarEntries(*small)), std::vector<std::string>{"m1Botones|0"});
  EXPECT_TRUE(frame->Close(true));
}

// Checks which menu items are asked about their state and how buttons react to a false answer.
TEST_F(FrameTest, MenuStateSkipsTheOuterItemsAndDisabledSubmenusAndBarStateHidesWithLHide) {
  auto frame = NewFrame();
  frame->bar_menu = ProductMenu;
  std::shared_ptr<TToolButton> hiding, showing;
  frame->button_bar = [&](RecordingFrame& owner) {
    for (auto* button : {&hiding, &showing}) {
      *button = std::make_shared<TToolButton>();
      (*button)->Create(*owner.tool_bar());
      (*button)->SetText(QStringLiteral("Bot\u00f3n"));
      (*button)->SetEvent("OnCheckState", kit::Handler::Block(Block([](std::span<const Value>) { return Value::Logical(false); })));
    }
    // Only the second button sets lHide to false; the first keeps the default that the check at
    // the end expects to hide it.
    showing->Set("lHide", Value::Logical(false));
  };
  frame->Show();
  const auto& items = frame->menu_bar()->items();
  std::vector<std::string> asked;
  auto rule = [&](const char* name, bool answer) {
    // The name is copied, and asked is captured by reference so that the calls are recorded in the
    // test.
    return kit::Handler::Block(Block([&asked, name, answer](std::span<const Value>) {
      asked.push_back(name);
      return Value::Logical(answer);
    }));
  };
  // Item 0 and item 4 (the first and the second-to-last) get rules that must never be called; item
  // 3 gets no rule at all.
  items[0]->SetEvent("OnCheckState", rule("Salir", true));
  items[1]->SetEvent("OnCheckState", rule("Catalogos", false));
  items[1]->submenu().items()[0]->SetEvent("OnCheckState", rule("Conceptos", true));
  items[2]->SetEvent("OnCheckState", rule("Reportes", true));
  items[4]->SetEvent("OnCheckState", rule("Utilerias", true));
  frame->MenuState();
  // The disabled "Catálogos" is asked, but its submenu is not visited.
  EXPECT_EQ(asked, (std::vector<std::string>{"Catalogos", "Reportes"}));
  asked.clear();
  items[1]->SetEvent("OnCheckState", rule("Catalogos", true));
  frame->MenuState();
  // Once "Catálogos" is enabled, its submenu is visited between it and the next top-level item.
  EXPECT_EQ(asked, (std::vector<std::string>{"Catalogos", "Conceptos", "Reportes"}));

  // Both buttons answered false: the one with the default lHide is hidden, and the one with lHide
  // false stays visible but disabled.
  EXPECT_FALSE(hiding->visible());
  EXPECT_TRUE(showing->visible());
  EXPECT_FALSE(showing->enabled());
  EXPECT_TRUE(frame->Close(true));
}

// Reads the whole file; on the FIFO used below, opening it blocks until a writer opens it and
// reading ends when the writer closes, which waits for the help opener to finish.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The help file's name on disk is upper case; the cases cover a missing file, a missing opener and
// a working opener.
TEST_F(FrameTest, F1OpensTheHelpFileFoundInAnyCaseAndSaysSoWhenItCannot) {
  const char* saved = std::getenv("PATH");
  // getenv may return null, so an unset PATH is saved as empty.
  const std::string saved_path = saved != nullptr ? saved : "";
  testing_support::TempFolder tools;
  struct Case {
    const char* name;
    bool help_file;
    bool opener;
    int boxes;
  };
  const Case cases[] = {{"sin archivo", false, true, 0}, {"sin visor", true, false, 1}, {"con visor", true, true, 0}};
  const std::string help_path = (home_.path() / "ayuda" / "FONDOFIJO.CHM").string();
  for (const Case& c : cases) {
    kit::ResetApplication();
    std::filesystem::remove_all(home_.path() / "ayuda");
    if (c.help_file) frame_testing::WriteFile(help_path, "ayuda");
    // Clears the previous case's opener and FIFO so each case starts with only what it asks for.
    std::filesystem::remove(tools.File("xdg-open"));
    std::filesystem::remove(tools.File("report"));
    if (c.opener) {
      std::ofstream(tools.File("xdg-open")) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/report\"\n";
      std::filesystem::permissions(tools.File("xdg-open"), std::filesystem::perms::owner_all);
      ASSERT_EQ(mkfifo(tools.File("report").c_str(), 0600), 0);
    }
    // With no opener, PATH holds only the empty tools folder, so no opener can be found; with one,
    // the system folders are added so the script's shell tools resolve.
    setenv("PATH", (tools.path().string() + (c.opener ? ":/usr/bin:/bin" : "")).c_str(), 1);
    auto frame = NewFrame();
    frame->Show();
    EXPECT_EQ(kit::Application().Get("oHelp").is_object(), c.help_file) << c.name;
    testing_support::BoxDriver driver([&](QWidget* box) {
      EXPECT_EQ(BannerText(box), QStringLiteral("No se pudo abrir el archivo de ayuda:\r\n") + QString::fromStdString(help_path))
          << c.name;
      testing_support::Click(box, QStringLiteral("&Aceptar"));
    });
    // The key press must reach the active frame window for F1 to be handled.
    QApplication::setActiveWindow(frame->widget());
    QTest::keyClick(frame->widget(), Qt::Key_F1);
    // Only the case with a file but no opener shows the box; a missing file makes F1 do nothing.
    EXPECT_EQ(driver.shown(), c.boxes) << c.name;
    if (c.help_file && c.opener) {
      EXPECT_EQ(ReadWhole(tools.File("report")), help_path) << c.name;
    }
    // PATH is restored before Close, and on every pass, so later cases and tests see the original
    // value.
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_TRUE(frame->Close(true));
  }
}

// Checks that a cancelled date dialog changes nothing and that an applied one sets the working
// date.
TEST_F(FrameTest, SysDateWritesTheWorkingDateIntoTheDatePanelAndStopsItsClock) {
  auto frame = NewFrame();
  frame->Show();
  kit::XStatusBar& bar = *frame->status_bar();
  // The date panel's text before any dialog, used to prove that cancelling leaves it as it was.
  const QString system_date = bar.panels()[4].text;
  {
    // The dialog picks a day but is cancelled: nothing changes.
    testing_support::BoxDriver driver([](QWidget* box) {
      box->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2027, 1, 15));
      testing_support::Click(box, QStringLiteral("&Cancelar"));
    });
    frame->SysDate();
    EXPECT_EQ(driver.shown(), 1);
  }
  // Cancelling does not create the working-date setting at all.
  EXPECT_FALSE(AppData().HasMember("dFechadeTrabajo"));
  EXPECT_EQ(bar.panels()[4].text, system_date);
  EXPECT_FALSE(bar.panels()[4].clock_stopped);
  {
    testing_support::BoxDriver driver([&](QWidget* box) {
      EXPECT_EQ(box->parentWidget(), frame->widget());
      box->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2027, 1, 15));
      testing_support::Click(box, QStringLiteral("&Aplicar"));
    });
    frame->SysDate();
    EXPECT_EQ(driver.shown(), 1);
  }
  EXPECT_EQ(AppData().Get("dFechadeTrabajo").date(), xbase::MakeDate(2027, 1, 15));
  // Compared in lower case so that only the day, month and year order and the separator matter,
  // not the case of the month abbreviation.
  EXPECT_EQ(bar.panels()[4].text.toLower(), QStringLiteral("15-ene-2027"));
  EXPECT_TRUE(bar.panels()[4].clock_stopped);
  EXPECT_TRUE(frame->Close(true));
}

// The splash is up from the frame's construction on and carries its progress; the start holds
// it until it closes (at once when it has closed already) and then lets it go.
TEST_F(FrameTest, TheSplashCarriesTheConstructionsProgressAndTheStartHoldsItUntilItCloses) {
  // Runs once with the splash open at Show and once with it already closed by the user.
  for (const bool closed_before : {false, true}) {
    SCOPED_TRACE(closed_before ? "cerrado antes" : "abierto");
    kit::ResetApplication();
    auto frame = std::make_shared<RecordingFrame>();
    frame->real_splash = true;
    QString while_opening_tables;
    bool shown_while_opening = false;
    // This hook runs during New(), while the tables open; it records what the splash shows at that
    // point.
    frame->use_databases = [&](RecordingFrame&) {
      auto splash = std::dynamic_pointer_cast<vAcercade>(AppData().Get("oAcerca").object_ref());
      ASSERT_TRUE(splash);
      while_opening_tables = splash->message();
      shown_while_opening = splash->widget()->isVisible();
    };
    frame->New();
    // The splash has already reached its last message and is visible when the tables open.
    EXPECT_EQ(while_opening_tables, QStringLiteral("Listo."));
    EXPECT_TRUE(shown_while_opening);
    auto splash = std::dynamic_pointer_cast<vAcercade>(AppData().Get("oAcerca").object_ref());
    ASSERT_TRUE(splash);
    if (closed_before) testing_support::PressEsc(splash->widget());
    EXPECT_EQ(splash->closed(), closed_before);

    // The user presses Esc on the splash whenever it is up while the start runs.
    std::vector<std::string> held;
    QTimer user;
    // A zero-interval timer fires whenever the event loop runs, so during Show it can act only
    // while the start is waiting in a loop for the splash.
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (!splash->widget()->isVisible()) return;
      // Records the step the start had reached when the splash was found up.
      held.push_back(Steps().back());
      testing_support::PressEsc(splash->widget());
    });
    user.start(0);
    frame->Show();
    user.stop();
    // Held once, before the login, only while it was still up.
    EXPECT_EQ(held, closed_before ? std::vector<std::string>{} : std::vector<std::string>{"HoldSplash"});
    // Either way, the splash ends closed and the application drops its reference to it.
    EXPECT_TRUE(splash->closed());
    EXPECT_TRUE(AppData().Get("oAcerca").is_nil());
    EXPECT_FALSE(kit::Application().terminated());
    EXPECT_TRUE(frame->Close(true));
  }
}

// Settings whose cipher key cannot be used stop the frame right after they are loaded: no
// splash, no data source, no tables; its Show only ends the run.
TEST_F(FrameTest, AnUnusableCipherKeyRefusesTheStartBeforeTheSplashAndTheData) {
  // A key setting whose first part the frame cannot use.
  AppData().AddData("CLAVES_EMPRESA", Value::Text("Fj7#Kq     ; clave"));
  auto frame = NewFrame();
  // The refusal names the section rule that was broken and the settings file to fix.
  EXPECT_NE(frame->start_refusal().find("Empresa de la secci\xF3n [Claves] debe tener 6 caracteres"), std::string::npos)
      << frame->start_refusal();
  EXPECT_NE(frame->start_refusal().find("Corrija FondoFijoV.Ini; el programa no puede iniciar."), std::string::npos);
  // Construction stops after the settings and form initialisation: no splash, no tables, no
  // OnPostAppInit.
  EXPECT_EQ(Steps(), (std::vector<std::string>{"INITSYSTEM(FondoFijoV.Ini)", "FormInitialize"}));
  // Passes when "oDataSource" is either absent or not an object.
  EXPECT_FALSE(AppData().HasMember("oDataSource") && AppData().Get("oDataSource").is_object());
  EXPECT_TRUE(kit::DataSources().empty());
  frame->Show();
  // Show adds no steps; it only ends the run and leaves the window hidden.
  EXPECT_EQ(Steps().size(), 2u);
  EXPECT_TRUE(kit::Application().terminated());
  EXPECT_FALSE(frame->widget()->isVisible());
}

}  // namespace
