/*
 * Tests the document list window through Documents, a subclass over a catalogue table whose rows
 * the fixture rewrites before each test. Each test opens the window with Open. Open also swaps the
 * OnCancel handler for one that keeps the cancelled record numbers in cancelled_ and writes "C"
 * into STATUS. The tests then drive DocCancel, the grid's keys, the detail grid's menu or the
 * format panel. ScriptedBoxes answers the boxes the window raises and keeps what they said, so a
 * test can compare both the questions asked and the records changed.
 */
#include "admin/vdocsmaintenance.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "admin/list_window_parts.h"
#include "list_window_support.h"
#include "platform/kit/forms/x_menu.h"
#include "support/qt_application.h"

namespace {

using admin_testing::ScriptedBoxes;
using xbase::Value;

// Handed to ScriptedBoxes as the button to press, so each confirmation the window asks for is
// accepted.
const QString kYesButton = QStringLiteral("&Si");

// A document list whose actions count their runs, whose documents are named by their key, and
// whose detail grid lists the same table (its CODIGO column stands for a document's lines).
class Documents : public admin_testing::TestDocuments {
 public:
  // The base form is built first; the second grid is then placed at the bottom of oFolderPage1,
  // where the copy-codes test gives it a cloned dataset.
  void CreateForm(bool lCreate) override {
    admin_testing::TestDocuments::CreateForm(lCreate);
    oDBBrowse2 = kit::CreateControl<TDBBrowse>(*this->oFolderPage1);
    oDBBrowse2->set_align(kit::XControl::Align::kBottom);
  }
  // DocNew and DocQuery only count their calls, so a test can check which action a key reached
  // without opening any document.
  void DocNew() override { ++news; }
  void DocQuery() override { ++queries; }
  // The question for a single document quotes this text: with CLAVE "00001" it ends "Documento
  // 00001 ?".
  QString GetDataRow() override { return QStringLiteral("Documento ") + admin::TrimmedField(*oDataSet, "CLAVE"); }
  int news = 0;
  int queries = 0;
};

class VDocsMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Statuses A, C, S, A: in the cancel test record 2, already "C", is skipped without a
    // question, while record 3, "S", is cancelled without one.
    Fresh({{"00001", "Uno", "A"}, {"00002", "Dos", "C"}, {"00003", "Tres", "S"}, {"00004", "Cuatro", "A"}});
    admin_testing::LogIn(true);
  }
  void TearDown() override {
    if (window_) (void)window_->Close(true);
  }
  // Closes and releases any window before the table and its index file are removed, then writes
  // the given rows, so the next Open starts from exactly these rows.
  void Fresh(const std::vector<admin_testing::CatalogueRow>& rows) {
    if (window_) (void)window_->Close(true);
    window_.reset();
    std::filesystem::remove(Path());
    std::filesystem::remove(home_.Data() + "Catalogo.cdx");
    admin_testing::WriteCatalogue(home_.Data(), rows);
  }
  Documents& Open(std::function<void(admin_testing::TestDocuments&)> on_create = {}) {
    // on_create goes to OpenWindow; the action-items test sets the window's switches in it.
    window_ = admin_testing::OpenWindow<Documents>(std::move(on_create));
    // The product's handler marks the document cancelled.
    window_->SetEvent("OnCancel", admin::NativeHandler([this](std::span<const Value>) {
                        kit::XDbfDataSet& engine = window_->oDataSet->engine();
                        // Record numbers are kept in call order, so a test checks both which
                        // records were cancelled and in what order, as 1, 2, 4, 5 in the selection
                        // test.
                        cancelled_.push_back(engine.RecNo());
                        // Edit comes before FieldPut and Update after it; both results are
                        // checked, and the final Rows check of the single-cancel test sees the
                        // written "C".
                        EXPECT_TRUE(engine.Edit());
                        engine.FieldPut("STATUS", Value::Text("C"));
                        EXPECT_TRUE(engine.Update());
                        return Value();
                      }));
    return *window_;
  }
  std::string Path() const { return home_.Data() + "Catalogo.dbf"; }
  void GoTo(uint32_t record) {
    // Moves the engine, then refreshes the grid so it shows the record the next action works on.
    window_->oDataSet->engine().GoTo(record);
    window_->oDBBrowse1->Refresh(false);
  }
  std::vector<QString> ActionItems() const {
    std::vector<QString> items;
    for (const auto& item : window_->oOptionList1->items()) {
      // Stops at the first separator, so only the window's own actions are compared, not the items
      // after it.
      if (item->separator()) break;
      items.push_back(item->text());
    }
    return items;
  }

  // Declared first, so the application object is constructed before and destroyed after the home
  // folder and the window.
  testing_support::QtApplication app_;
  admin_testing::Home home_;
  std::shared_ptr<Documents> window_;
  std::vector<uint32_t> cancelled_;
};

TEST_F(VDocsMaintenanceTest, TheActionItemsFollowTheSwitches) {
  const struct {
    bool actual;
    bool cancel;
    bool edit;
    bool excel;
    bool mail;
    std::vector<QString> items;
  } cases[] = {
      {true, true, false, false, false, {"Nuevo", "Cancelar", "Consultar", "Re-Emitir"}},
      {true, false, true, false, false, {"Nuevo", "Consultar", "Editar", "Re-Emitir"}},
      {true, true, true, true, true,
       {"Nuevo", "Cancelar", "Consultar", "Editar", "Re-Emitir", "Documento a Excel", "Enviar eCorreo"}},
      {false, true, true, false, true, {"Consultar", "Re-Emitir", "Enviar eCorreo"}},
  };
  for (const auto& c : cases) {
    // Set before Open, with the switches given in the callback, so each case's window is built
    // under its own settings; outside the current period (the fourth case) Nuevo, Cancelar and
    // Editar are absent even when switched on.
    AppData().AddData("lActualPeriod", Value::Logical(c.actual));
    Documents& window = Open([&](admin_testing::TestDocuments& w) {
      w.lDocCancel = c.cancel;
      w.lDocEdit = c.edit;
      w.lSendExcel = c.excel;
      w.lSendMail = c.mail;
    });
    // The period flag and two switches are streamed so a failing case can be told apart.
    EXPECT_EQ(ActionItems(), c.items) << c.actual << c.cancel << c.edit;
    const auto& panels = window.oStatusBar1->panels();
    ASSERT_EQ(panels.size(), 4u);
    EXPECT_EQ(panels[0].text, QStringLiteral("Impresora:"));
    EXPECT_EQ(panels[1].text, QStringLiteral("Formato:"));
    // Delete cancels only through an existing "Cancelar"; Insert always creates.
    ScriptedBoxes boxes({kYesButton});
    GoTo(1);
    // Record 1 has status "A"; one record is cancelled only when both the period flag and the
    // cancel switch are true, and the key handler returns 0 either way.
    EXPECT_EQ(window.BrowseKeyDown(window.oDBBrowse1.get(), 46, 0).number(), 0);
    EXPECT_EQ(cancelled_.size(), c.actual && c.cancel ? 1u : 0u);
    EXPECT_EQ(window.BrowseKeyDown(window.oDBBrowse1.get(), 45, 0).number(), 0);
    // One new document even in the fourth case, where Nuevo is not listed.
    EXPECT_EQ(window.news, 1);
    // The third key reaches DocQuery in every case.
    EXPECT_EQ(window.BrowseKeyDown(window.oDBBrowse1.get(), 13, 0).number(), 0);
    EXPECT_EQ(window.queries, 1);
    cancelled_.clear();
    // Fresh also closes the window, so the next case opens one with its own switches; one row is
    // enough, since only record 1 is used.
    Fresh({{"00001", "Uno", "A"}});
  }
}

// By record: 1 ("A") is asked about with the quoted question and cancelled; 2 ("C") gives no
// question and no cancel, so DocCancel returns 0; 3 ("S") is cancelled without a question.
// DocCancel's result equals the number of records cancelled.
TEST_F(VDocsMaintenanceTest, CancellingAsksOnlyForActiveDocuments) {
  const struct {
    uint32_t record;
    std::vector<std::string> said;
    std::vector<uint32_t> cancelled;
  } cases[] = {
      {1, {"\xBF Desea Cancelar el Documento: \nDocumento 00001 ?"}, {1}},
      {2, {}, {}},
      {3, {}, {3}},
  };
  Documents& window = Open();
  for (const auto& c : cases) {
    cancelled_.clear();
    GoTo(c.record);
    ScriptedBoxes boxes({kYesButton});
    EXPECT_EQ(window.DocCancel(), static_cast<int>(c.cancelled.size())) << c.record;
    EXPECT_EQ(boxes.said, c.said) << c.record;
    EXPECT_EQ(cancelled_, c.cancelled) << c.record;
  }
  // Records 1 and 3 now read "C", record 2 was "C" already, and record 4 is untouched; the fourth
  // field comes from WriteCatalogue.
  EXPECT_EQ(admin_testing::Rows(Path()),
            (std::vector<std::string>{"00001|Uno|C|C-00001|", "00002|Dos|C|C-00002|", "00003|Tres|C|C-00003|",
                                      "00004|Cuatro|A|C-00004|"}));
}

// Five "A" records are selected: one question covers them all, OnPreCancel runs once per record,
// and its false answer on the third call leaves record 3 out, so four are cancelled.
TEST_F(VDocsMaintenanceTest, FiveSelectedDocumentsGiveOneQuestionAndAVetoSkipsOne) {
  Fresh({{"00001", "Uno", "A"}, {"00002", "Dos", "A"}, {"00003", "Tres", "A"}, {"00004", "Cuatro", "A"},
         {"00005", "Cinco", "A"}});
  Documents& window = Open();
  int asked = 0;
  window.SetEvent("OnPreCancel", admin::NativeHandler([&](std::span<const Value>) {
                    ++asked;
                    return Value::Logical(asked != 3);
                  }));
  window.oDBBrowse1->aSelected = {1, 2, 3, 4, 5};
  ScriptedBoxes boxes({kYesButton});
  EXPECT_EQ(window.DocCancel(), 4);
  EXPECT_EQ(boxes.said, (std::vector<std::string>{"\xBF Desea Cancelar los Documentos Seleccionados ?"}));
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(cancelled_, (std::vector<uint32_t>{1, 2, 4, 5}));
}

// With the filter on "A", records 1 and 4 are visible; cancelling 4, the bottom one, takes it out
// of the filter, and the window moves back to record 1 instead of leaving the dataset at Eof.
TEST_F(VDocsMaintenanceTest, CancellingTheLastRowOfAFilteredListStepsBack) {
  Documents& window = Open();
  ASSERT_TRUE(window.oDataSet->SetFilter("STATUS = \"A\""));
  window.oDataSet->engine().GoBottom();
  ASSERT_EQ(window.oDataSet->engine().RecNo(), 4u);
  ScriptedBoxes boxes({kYesButton});
  EXPECT_EQ(window.DocCancel(), 1);
  EXPECT_FALSE(window.oDataSet->engine().Eof());
  EXPECT_EQ(window.oDataSet->engine().RecNo(), 1u);
}

TEST_F(VDocsMaintenanceTest, NothingIsCancelledPastTheLastRow) {
  Documents& window = Open();
  window.oDataSet->engine().GoBottom();
  (void)window.oDataSet->engine().Skip(1);
  ScriptedBoxes boxes({kYesButton});
  EXPECT_EQ(window.DocCancel(), 0);
  EXPECT_TRUE(boxes.said.empty());
}

TEST_F(VDocsMaintenanceTest, CopyCodesTakesTheDetailRowsInOrder) {
  Documents& window = Open();
  // The clone reads the same table, so the detail grid lists the same four rows.
  auto lines = window.oDataSet->Clone();
  ASSERT_TRUE(lines);
  window.oDBBrowse2->SetDataSet(lines);
  // The clipboard array is emptied first; the menu's only item appends each row's code in grid
  // order, trailing padding included.
  AppData().Set("aClipBoardCodes", Value::NewArray());
  auto menu = window.Browse2Menu();
  ASSERT_EQ(menu->items().size(), 1u);
  EXPECT_EQ(menu->items()[0]->text(), QStringLiteral("Copiar C\u00F3digos"));
  menu->items()[0]->Click();
  std::vector<std::string> codes;
  for (const Value& code : AppData().Get("aClipBoardCodes").array()) codes.push_back(code.text());
  EXPECT_EQ(codes, (std::vector<std::string>{"C-00001 ", "C-00002 ", "C-00003 ", "C-00004 "}));
}

TEST_F(VDocsMaintenanceTest, TheFormatPanelOpensOnlyPlainNamesInTheFormatsFolder) {
  const std::filesystem::path formats = home_.folder.path() / "Formatos";
  // The formats folder, ending in "/", is where plain format names are opened and created.
  AppData().AddData("DIR_Formatos", Value::Text(formats.string() + "/"));
  Documents& window = Open();
  window.AddData("oPrgFormato", Value::Text("compilado"));
  std::vector<std::string> opened;
  // The editor is replaced by a recorder that accepts, so the path it is given can be checked and
  // no real editor opens.
  window.SetFormatEditor([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  int format_changes = 0;
  window.SetEvent("OnChangeFormat", admin::NativeHandler([&](std::span<const Value>) {
                    ++format_changes;
                    return Value();
                  }));
  // Clicking the format panel fires OnChangeFormat once and clears oPrgFormato.
  window.oStatusBar1->ClickPanel(1);
  EXPECT_EQ(format_changes, 1);
  EXPECT_TRUE(window.Get("oPrgFormato").is_nil());

  const struct {
    const char* panel;
    bool opens;
  } cases[] = {{"Default", true}, {"..\\Datos\\Catalogo.dbf", false}, {"/etc/passwd", false}, {"Vale.v", true}};
  for (const auto& c : cases) {
    window.oStatusBar1->SetPanelText(1, QString::fromLatin1(c.panel));
    opened.clear();
    ScriptedBoxes boxes;
    EXPECT_EQ(window.StatusBarFormatEdit(), c.opens) << c.panel;
    if (c.opens) {
      ASSERT_EQ(opened.size(), 1u) << c.panel;
      EXPECT_EQ(std::filesystem::path(opened[0]), formats / c.panel);
      EXPECT_TRUE(std::filesystem::exists(formats / c.panel));
      EXPECT_TRUE(boxes.said.empty());
    } else {
      EXPECT_TRUE(opened.empty()) << c.panel;
      EXPECT_EQ(boxes.said, (std::vector<std::string>{"Nombre de formato no v\xE1lido."})) << c.panel;
    }
  }
}

}  // namespace
