/*
 * Tests the list-window base VMaintenance: first its free helpers (printer, format and record
 * panel texts, tab cargos, column totals, shown-value matching), then ListWindow, a subclass built
 * in an MDI frame over a 30-record indexed table. ListWindow logs the hooks it overrides, so the
 * construction order can be checked. Each test gets a fresh table and cleared AppData, and
 * BoxDriver reads and dismisses the modal boxes. The window tests cover tabs, the record panel,
 * option enabling, column totals and their menu, bulk changes, the custom filter, the explorer
 * bar, the general view mask, printing and the Excel export.
 */
#include "admin/vmaintenance.h"

#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "helpers/vmessagehook.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/indexed_table.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/kit/grid/x_header.h"
#include "platform/kit/print/print_classes.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "reports/print_test_support.h"
#include "reports/tprinter.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "support/cut_texts.h"
#include "support/fake_opener.h"
#include "support/modal_boxes.h"
#include "support/movement_tables.h"
#include "support/native_block.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"

namespace {

using xbase::Value;

// Records 4 and 8 are deleted, so the tabs over the "!Deleted()" tags show 28 of these rows.
constexpr int kRecords = 30;

using testing_support::Block;

// Wraps a callable as the block handler that SetEvent takes in these tests.
kit::Handler Handle(std::function<Value(std::span<const Value>)> call) { return kit::Handler::Block(Block(std::move(call))); }

// Builds an array Value, the form that tab cargos take.
Value Array(std::vector<Value> items) {
  Value list = Value::NewArray();
  for (auto& item : items) list.array().push_back(std::move(item));
  return list;
}

// Record i: CAJA "0001".."0003" by i mod 3, NOMBRE "N" + i, IMPORTE i. Records 4 and 8 are
// deleted: they show only in the recycle bin (tag PAPELERA, "Deleted()"); the other tags hide
// them ("!Deleted()").
void MakeTable(const std::string& path, int records) {
  const std::vector<dbf::FieldSpec> fields = {{"CAJA", dbf::FieldType::kCharacter, 4, 0},
                                              {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
                                              {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
                                              {"STATUS", dbf::FieldType::kCharacter, 1, 0}};
  std::unique_ptr<dbf::IndexedTable> table;
  ASSERT_NO_FATAL_FAILURE(testing_support::CreateIndexedTable(path, fields, table));
  dbf::Table& dbf = table->table();
  for (int i = 1; i <= records; ++i) {
    std::string record = dbf::BlankRecord(dbf.header());
    // CAJA is "000" followed by i mod 3 plus 1: record 1 gets "0002", record 2 "0003", record 3
    // "0001"; so "0002" holds 1, 7, 10, ..., 28 once the deleted record 4 is left out.
    dbf::PutFieldBytes(dbf.fields()[0], record, "000" + std::to_string(i % 3 + 1));
    dbf::PutFieldBytes(dbf.fields()[1], record, "N" + std::to_string(i));
    ASSERT_TRUE(dbf::WriteNumber(dbf.fields()[2], record, i).ok());
    dbf::PutFieldBytes(dbf.fields()[3], record, "A");
    // A '*' in the first byte is the dBase deletion mark.
    if (i == 4 || i == 8) record[0] = '*';
    uint32_t number = 0;
    ASSERT_TRUE(dbf.AppendRecord(record, number).ok());
  }
  ASSERT_TRUE(table->AddTag({"CAJA", "Caja", "!Deleted()", false, false}).ok());
  ASSERT_TRUE(table->AddTag({"NOMBRE", "Nombre", "!Deleted()", false, false}).ok());
  ASSERT_TRUE(table->AddTag({"IMPORTE", "Importe", "!Deleted()", false, false}).ok());
  // PAPELERA orders by the same key as CAJA but keeps only the deleted records.
  ASSERT_TRUE(table->AddTag({"PAPELERA", "Caja", "Deleted()", false, false}).ok());
}

// A list window as a concrete subclass lays it out: explorer bar with the action list, status
// bar, rebar, a folder whose first page holds the index tabs over the grid. Records what the
// framework runs, in order.
class ListWindow : public VMaintenance {
 public:
  // The dataset is held until OnCreate assigns it to oDataSet.
  explicit ListWindow(std::shared_ptr<TDBFDataSet> data) : data_(std::move(data)) {}

  void CreateForm(bool lCreate) override {
    // Only when creating are the caption and the two handlers set before CreateWindow; the
    // construction test sees OnCreate logged first and OnInitialize after Initialized.
    if (lCreate) {
      SetCaption(caption_);
      SetEvent("OnCreate", Handle([this](std::span<const Value>) {
                 log.push_back("OnCreate");
                 // Assigned here, so the dataset is in place for the hooks logged after OnCreate,
                 // Initialize among them, which reads its tags.
                 oDataSet = data_;
                 return Value();
               }));
      SetEvent("OnInitialize", Handle([this](std::span<const Value>) {
                 log.push_back("OnInitialize");
                 FormInitialize();
                 return Value();
               }));
      CreateWindow();
    }
    VMaintenance::CreateForm(false);
    SetClientSize(900, 560);
    oExplorerBar1 = kit::CreateControl<TExplorerBar>(*this);
    oOptionList1 = std::make_shared<kit::XOptionList>();
    oOptionList1->Create(*oExplorerBar1, QStringLiteral("Acciones"));
    // The hide button exists only when a test asks for it through with_hide_button.
    if (with_hide_button) {
      oHideShowExplorer = kit::CreateControl<kit::XButton>(*this);
      oHideShowExplorer->set_align(kit::XControl::Align::kLeft);
      oHideShowExplorer->SetBounds(0, 0, 12, 100);
    }
    oStatusBar1 = kit::CreateControl<TStatusBar>(*this);
    oReBar1 = kit::CreateControl<kit::XReBar>(*this);
    oReBar1->SetBounds(0, 0, 700, 30);
    oFolder1 = std::make_shared<TTabCtrl>();
    oFolder1->set_align(kit::XControl::Align::kClient);
    oFolder1->Create(*this);
    oFolderPage1 = kit::CreateControl<TTabItem>(*oFolder1);
    oFolderPage1->SetText(QStringLiteral("Todos"));
    oTabIndexs = std::make_shared<TTabCtrl>();
    oTabIndexs->SetSharedClient(true);
    oTabIndexs->set_align(kit::XControl::Align::kClient);
    oTabIndexs->Create(*oFolderPage1);
    oDBBrowse1 = std::make_shared<TDBBrowse>();
    oDBBrowse1->set_align(kit::XControl::Align::kClient);
    oDBBrowse1->Create(*oTabIndexs);
    // One column per field, in table order, so aCols()[2] is IMPORTE and aCols()[3] is STATUS in
    // the tests below.
    for (const char* field : {"CAJA", "NOMBRE", "IMPORTE", "STATUS"}) {
      auto column = std::dynamic_pointer_cast<TDBBrwColumn>(oDBBrowse1->AddCol(nullptr, false));
      column->cField = field;
      column->cHeader = QString::fromLatin1(field);
      if (std::string(field) == "IMPORTE") column->cPicture = QStringLiteral("999,999.99");
    }
    if (with_shown_column) {
      // A column of its own (no field): half of IMPORTE, read from the record being shown or judged.
      auto half = std::dynamic_pointer_cast<TDBBrwColumn>(oDBBrowse1->AddCol(nullptr, false));
      half->cHeader = QStringLiteral("MITAD");
      half->cPicture = QStringLiteral("999,999.99");
      half->SetEvent("OnGetData", Handle([this](std::span<const Value>) {
                       // Reads IMPORTE from data_'s current record, so the value follows whichever
                       // record is shown or judged: IMPORTE 7 gives 3.50, and a non-number gives
                       // 0.
                       const Value amount = data_->engine().FieldGet("IMPORTE");
                       return Value::Number(amount.is_number() ? amount.number() / 2 : 0, 2);
                     }));
    }
  }

  void StatusBar1Create(TStatusBar* oSender) override {
    log.push_back("StatusBar1Create");
    VMaintenance::StatusBar1Create(oSender);
  }

  void Initialize(const std::shared_ptr<kit::XControl>& oParent) override {
    log.push_back("Initialize");
    VMaintenance::Initialize(oParent);
    // aTags holds the tag names in the engine's order; SetTag(3) in the record-panel test picks
    // IMPORTE, the third tag MakeTable adds.
    for (const auto& tag : oDataSet->engine().GetTags()) aTags.push_back(tag.name);
    // Height 24: the construction test expects the list at 7 * 24 for its seven rows.
    oOptionList1->SetItemHeight(24);
    // Nuevo takes image 1; the construction test expects the filter and Excel items on images 4
    // and 8, the places of bFiltro and bVistaExcel26 here, counting from 1.
    for (const char* name : {"bNuevo", "bEditar", "bEliminar", "bFiltro", "bOrden", "bCatCerrar", "bVistaPrint26",
                             "bVistaExcel26"}) {
      oOptionList1->image_list().Add(QString::fromLatin1(name), kit::PictureIcon(QString::fromLatin1(name)));
    }
    oMnntoNewItem = AddOption(QStringLiteral("Nuevo"), 1, "");
    // Four panels: 0 the printer, 1 the format, 2 the grid's status panel, 3 the record count,
    // whose "Registros: " becomes "Registro: n/m".
    oStatusBar1->AddPanel(375);
    oStatusBar1->SetPanelText(0, QStringLiteral("Impresora"));
    oStatusBar1->SetPanelImage(0, 1);
    oStatusBar1->AddPanel(135);
    oStatusBar1->AddPanel(185);
    oStatusBar1->AddPanel(225);
    oStatusBar1->SetPanelText(3, QStringLiteral("Registros: "));
    oStatusBar1->SetPanelImage(3, 3);
    oStatusBar1->SetPanelAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  }

  void Initialized(const std::shared_ptr<kit::XControl>& oParent) override {
    log.push_back("Initialized");
    VMaintenance::Initialized(oParent);
  }

  void BrowseCreate(TDBBrowse* oSender) override {
    log.push_back("BrowseCreate");
    VMaintenance::BrowseCreate(oSender);
  }

  void FormInitialize() {
    // The grid gets the dataset before the tabs are added; then one tab per cargo, each keeping
    // its cargo under "Cargo".
    oDBBrowse1->SetDataSet(oDataSet);
    for (const Value& cargo : tab_cargos) {
      auto tab = oTabIndexs->AddItem(QStringLiteral("Tab"), 1);
      tab->Set("Cargo", cargo);
    }
    // Applies the first tab by hand with 1 and 0; the tab events count from 1, as picking index 1
    // reports 2 and 1 in the cargo test.
    TabIndexsChange(oTabIndexs.get(), 1, 0);
  }

  std::vector<std::string> log;
  // Defaults: the CAJA tag and the bin; tests replace them in the MakeWindow callback.
  std::vector<Value> tab_cargos = {Array({Value::Text("CAJA")}), Array({Value::Text("PAPELERA")})};
  QString caption_ = QStringLiteral("Lista");
  bool with_shown_column = false;
  bool with_hide_button = false;

 private:
  std::shared_ptr<TDBFDataSet> data_;
};

class VMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before and after each test, since settings such as view masks and grid fonts are
    // read when a window is built.
    ResetAppData();
    // A fresh 30-record table for each test, so no change carries over from an earlier test.
    MakeTable(folder_.File("lista.dbf"), kRecords);
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Lista");
    ASSERT_TRUE(dataset_->Open().ok());
    InstallMessageBoxes();
  }
  void TearDown() override {
    // The window is closed before the frame that holds it.
    if (window_) window_->Close(true);
    if (frame_) frame_->Close(true);
    // Drops any stop-box hook a test left behind.
    helpers::SetStopBoxHook({});
    ResetAppData();
  }

  std::shared_ptr<ListWindow> MakeWindow(const std::function<void(ListWindow&)>& before_new = {}) {
    // Any earlier window and frame are closed first; before_new runs before New, so the flags and
    // cargos set there shape the form as it is built.
    if (window_) window_->Close(true);
    if (frame_) frame_->Close(true);
    frame_ = std::make_shared<kit::XForm>(kit::XForm::Kind::kMdiFrame);
    frame_->New();
    frame_->SetClientSize(1100, 700);
    frame_->Show();
    window_ = std::make_shared<ListWindow>(dataset_);
    if (before_new) before_new(*window_);
    window_->New(frame_);
    window_->Show();
    QApplication::processEvents();
    window_->oDBBrowse1->Refresh(false);
    return window_;
  }

  std::string Name() {
    std::string text = dataset_->engine().FieldGet("NOMBRE").text();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  QString Panel(int index) const { return window_->oStatusBar1->panels()[size_t(index)].text; }
  std::vector<QString> Options() const {
    std::vector<QString> texts;
    // Separators appear as "-" so the whole list compares as one vector.
    for (const auto& item : window_->oOptionList1->items()) texts.push_back(item->separator() ? "-" : item->text());
    return texts;
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
  std::shared_ptr<kit::XForm> frame_;
  std::shared_ptr<ListWindow> window_;
};

// --- Rules without a window ---

TEST(MaintenanceRulesTest, PrinterPanelShowsEachPrinterWithItsPreviewAndCopies) {
  struct Case {
    Value assignment;
    QString expected;
  };
  // Assignments read "printer;preview;copies;...": "No" shows Directa and "Sí" V.Previa; given
  // copies read "n Copia(s)", missing ones "1 Copia."; several printers, or several comma-joined
  // assignments, follow one another separated by "/"; a nil or a number gives the default printer.
  const std::vector<Case> cases = {
      {Value::Text("HP LaserJet;No;2"), "HP LaserJet, Directa, 2 Copia(s)"},
      {kit::TextValue("Epson;Sí;1;Carta"), "Epson, V.Previa, 1 Copia(s)"},
      {Value::Text("Default"), "Default, Directa, 1 Copia."},
      {Value::Text("Epson;No"), "Epson, Directa, 1 Copia."},
      // Several printers in the first field share the assignment's preview and copies.
      {kit::TextValue("Epson,HP;Sí;3"), "Epson, V.Previa, 3 Copia(s)/HP, V.Previa, 3 Copia(s)"},
      {kit::TextValue("Epson;Sí;3,HP;No;1"), "Epson, V.Previa, 3 Copia(s)/HP, Directa, 1 Copia(s)"},
      {Value(), "Default, Directa, 1 Copia."},
      {Value::Integer(4), "Default, Directa, 1 Copia."},
      // Nothing assigned yet, or a piece without a name: the default printer, never ", Directa".
      {Value::Text(""), "Default, Directa, 1 Copia."},
      {Value::Text("   "), "Default, Directa, 1 Copia."},
      {kit::TextValue(";Sí;2"), "Default, V.Previa, 2 Copia(s)"},
  };
  // The expected text is streamed so the failing case can be found.
  for (const Case& c : cases) EXPECT_EQ(PrinterPanelText(c.assignment), c.expected) << c.expected.toStdString();
}

TEST(MaintenanceRulesTest, FormatRecordAndViewTexts) {
  // FormatPanelText keeps the text before the first ';', leaves an empty text empty, and shows
  // "Default" for a logical.
  EXPECT_EQ(FormatPanelText(Value::Text("Vale.prg;2;x")), "Vale.prg");
  EXPECT_EQ(FormatPanelText(Value::Text("")), "");
  EXPECT_EQ(FormatPanelText(Value::Logical(true)), "Default");
  // Record 7 of 1200, followed by two spaces.
  EXPECT_EQ(RecordPanelText(7, 1200), "Registro: 7/1200  ");

  // The member wraps the caption in "Vistas_" and "_General"; a caption with a space or an
  // accented letter gives none.
  EXPECT_EQ(GeneralViewMember(QStringLiteral("Conceptos")), std::optional<std::string>("Vistas_Conceptos_General"));
  EXPECT_EQ(GeneralViewMember(QStringLiteral("Fondos Fijos")), std::nullopt);
  EXPECT_EQ(GeneralViewMember(QStringLiteral("Catálogo")), std::nullopt);
}

TEST(MaintenanceRulesTest, TabCargoForms) {
  struct Case {
    Value cargo;
    TabCargo::Kind kind;
    std::string tag, filter;
    bool scoped;
  };
  // A cargo array holds tag, scope value and filter, in that order, and a nil second item means no
  // scope; a plain text is a filter alone; nil or an empty array gives kNone.
  const std::vector<Case> cases = {
      {Array({Value::Text("CAJA")}), TabCargo::Kind::kTag, "CAJA", "", false},
      {Array({Value::Text("CAJA"), Value::Text("0002")}), TabCargo::Kind::kTag, "CAJA", "", true},
      {Array({Value::Text("CAJA"), Value(), Value::Text("Importe > 20")}), TabCargo::Kind::kTag, "CAJA", "Importe > 20", false},
      {Value::Text("Importe < 5"), TabCargo::Kind::kFilter, "", "Importe < 5", false},
      {Value(), TabCargo::Kind::kNone, "", "", false},
      {Array({}), TabCargo::Kind::kNone, "", "", false},
  };
  for (const Case& c : cases) {
    const TabCargo read = ReadTabCargo(c.cargo);
    // Tag and filter are streamed to tell the cases apart.
    EXPECT_EQ(read.kind, c.kind) << c.tag << c.filter;
    EXPECT_EQ(read.tag, c.tag);
    EXPECT_EQ(read.filter, c.filter);
    EXPECT_EQ(read.scope.has_value(), c.scoped);
  }
}

class MaintenanceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTable(folder_.File("lista.dbf"), kRecords);
    source_ = std::make_shared<TCdxDataSource>(folder_.path().string());
    dataset_ = std::make_shared<TDBFDataSet>(source_, "Lista");
    ASSERT_TRUE(dataset_->Open().ok());
  }
  // Record numbers from the top to the end.
  std::vector<uint32_t> Walk() {
    std::vector<uint32_t> records;
    // Walks from GoTop to Eof, so scope, filter and tag condition all decide which records appear.
    for (dataset_->engine().GoTop(); !dataset_->engine().Eof(); (void)dataset_->engine().Skip(1)) {
      records.push_back(dataset_->engine().RecNo());
    }
    return records;
  }
  testing_support::TempFolder folder_;
  std::shared_ptr<TCdxDataSource> source_;
  std::shared_ptr<TDBFDataSet> dataset_;
};

TEST_F(MaintenanceTableTest, TabCargoOrdersLimitsAndFiltersTheDataSet) {
  // Scope, then a tag with a filter: the filter and scope of the former tab are gone.
  EXPECT_TRUE(ApplyTabCargo(*dataset_, ReadTabCargo(Array({Value::Text("CAJA"), Value::Text("0002")}))));
  // After the scope the dataset stands on the first "0002" record, record 1.
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  // The "0002" records are 1, 4, 7, ..., 28; record 4 is deleted, and the CAJA tag hides it.
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 7, 10, 13, 16, 19, 22, 25, 28}));
  EXPECT_TRUE(ApplyTabCargo(*dataset_, ReadTabCargo(Array({Value::Text("IMPORTE"), Value(), Value::Text("Importe > 25")}))));
  // The IMPORTE order with Importe > 25 keeps 26 to 30; the "0002" scope no longer applies.
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{26, 27, 28, 29, 30}));
  // A text filters in the current order and lifts the scope only.
  dataset_->SetScope(Value::Number(20), Value::Number(29));
  // The earlier Importe > 25 filter is replaced, not added to, or no record would pass; the
  // IMPORTE order stays, giving 1 and 2.
  EXPECT_TRUE(ApplyTabCargo(*dataset_, ReadTabCargo(Value::Text("Importe < 3"))));
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2}));
  // The bin shows the deleted records only.
  EXPECT_TRUE(ApplyTabCargo(*dataset_, ReadTabCargo(Array({Value::Text("Papelera")}))));
  // The cargo spells the tag "Papelera" and still reaches PAPELERA; only 4 and 8 pass its
  // Deleted() condition.
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{4, 8}));
  // A missing tag leaves the natural order and answers false.
  EXPECT_FALSE(ApplyTabCargo(*dataset_, ReadTabCargo(Array({Value::Text("NOEXISTE")})), true));
  EXPECT_EQ(dataset_->OrdName(), "");
}

TEST_F(MaintenanceTableTest, ColumnTotalWalksTheListAndComesBack) {
  // IMPORTE equals the record number, so the scope 10..12 covers records 10, 11 and 12, and the
  // skip leaves the dataset on 11.
  dataset_->OrdSetFocus(Value::Text("IMPORTE"));
  dataset_->SetScope(Value::Number(10), Value::Number(12));
  (void)dataset_->engine().Skip(1);
  int steps = 0;
  // 10 + 11 + 12 = 33; the callback runs once per record, and the dataset is back on record 11
  // afterwards.
  EXPECT_DOUBLE_EQ(ColumnTotal(*dataset_, "IMPORTE", {}, [&] { ++steps; }), 33);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(dataset_->engine().RecNo(), 11u);
  // Given an amount function, each record adds its answer instead of the field: 3 × 0.5 = 1.5.
  EXPECT_DOUBLE_EQ(ColumnTotal(*dataset_, "IMPORTE", [] { return 0.5; }), 1.5);
  // An empty list totals zero; a failing amount leaves the dataset as it was.
  dataset_->SetScope(Value::Number(100), Value::Number(200));
  // No key lies between 100 and 200, so the list is empty.
  EXPECT_DOUBLE_EQ(ColumnTotal(*dataset_, "IMPORTE"), 0);
  dataset_->SetScope(Value::Number(10), Value::Number(12));
  dataset_->engine().GoBottom();
  // The exception reaches the caller; record, order and scope stay as they were before the call.
  EXPECT_THROW(ColumnTotal(*dataset_, "IMPORTE", []() -> double { throw std::runtime_error("falla"); }),
               std::runtime_error);
  EXPECT_EQ(dataset_->engine().RecNo(), 12u);
  EXPECT_EQ(dataset_->OrdName(), "IMPORTE");
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{10, 11, 12}));
}

// --- The window ---

TEST_F(VMaintenanceTest, ConstructionRunsItsStepsInOrder) {
  auto window = MakeWindow([](ListWindow& list) {
    list.SetEvent("OnBrwChange", Handle([&list](std::span<const Value>) {
                    // Skips a repeat of itself, so the log does not depend on how often the event
                    // fires in a row.
                    if (list.log.empty() || list.log.back() != "OnBrwChange") list.log.push_back("OnBrwChange");
                    return Value();
                  }));
  });
  // OnCreate comes first, then the status bar, Initialize and Initialized hooks, then OnInitialize
  // (which applies the first tab through FormInitialize), and BrowseCreate between two OnBrwChange
  // runs.
  const std::vector<std::string> expected = {"OnCreate",     "StatusBar1Create", "Initialize",   "Initialized",
                                             "OnInitialize", "OnBrwChange",      "BrowseCreate", "OnBrwChange"};
  EXPECT_EQ(window->log, expected);
  // After the subclass's item: a separator, "Filtrar", "Imprimir Vista", "Vista a Excel", a
  // separator and "Cerrar"; six item heights more.
  EXPECT_EQ(Options(), (std::vector<QString>{"Nuevo", "-", "Filtrar", "Imprimir Vista", "Vista a Excel", "-", "Cerrar"}));
  // Seven rows of 24, separators included.
  EXPECT_EQ(window->oOptionList1->height(), 7 * 24);
  EXPECT_TRUE(window->oMnntoFilterItem->check_item());
  EXPECT_EQ(window->oMnntoFilterItem->image(), 4);
  EXPECT_EQ(window->oMnntoQExcelItem->image(), 8);
  const auto& bar = *window->oManttoProgressBar;
  // The progress bar sits at 380,4, sized 120 by 15, hidden; the column-total test finds it hidden
  // again after a total.
  EXPECT_EQ(bar.widget()->geometry(), QRect(380, 4, 120, 15));
  EXPECT_TRUE(bar.widget()->isHidden());
  EXPECT_EQ(bar.text(), "%");
  EXPECT_EQ(bar.progress_bar()->minimum(), 1);
  EXPECT_EQ(window->oTabIndexs->image_list().name(2), "Recycle16");
  EXPECT_EQ(window->oStatusBar1->image_list().name(3), "bTableBrowse");
  EXPECT_EQ(window->oDBBrowse1->oStatusPanel.panel, 2);
  EXPECT_EQ(window->oDBBrowse1->nMarqueeStyle, 6);  // no supervisor logged in
  EXPECT_EQ(window->oDBBrowse1->nClrAltBack, QColor(245, 245, 220));
  EXPECT_EQ(window->oDBBrowse1->oImageList->count(), 10);
  EXPECT_TRUE(window->aDataSetV.empty());
}

// Five tabs: CAJA; CAJA scoped to "0003"; NOMBRE with Importe > 27; the text Importe < 3; and the
// bin.
TEST_F(VMaintenanceTest, TabCargoFormsApplyAndTheBinClosesTheFilterBar) {
  auto window = MakeWindow([](ListWindow& list) {
    list.tab_cargos = {Array({Value::Text("CAJA")}), Array({Value::Text("CAJA"), Value::Text("0003")}),
                       Array({Value::Text("NOMBRE"), Value(), Value::Text("Importe > 27")}),
                       Value::Text("Importe < 3"), Array({Value::Text("Papelera")})};
  });
  std::vector<std::pair<int, int>> pre, post;
  window->SetEvent("OnPreTabIndexChange", Handle([&](std::span<const Value> args) {
                     // args[1] and args[2] are the new and the former tab, counted from 1.
                     pre.emplace_back(int(args[1].number()), int(args[2].number()));
                     return Value();
                   }));
  window->SetEvent("OnPostTabIndexChange", Handle([&](std::span<const Value> args) {
                     post.emplace_back(int(args[1].number()), int(args[2].number()));
                     return Value();
                   }));
  TDBBrowse& grid = *window->oDBBrowse1;
  // The first tab hides the two deleted records.
  EXPECT_EQ(grid.nLen, uint64_t(kRecords - 2));

  window->oTabIndexs->SetCurrentIndex(1);  // the user picks the second tab
  // CAJA "0003" is records 2, 5, 8, ..., 29; with the deleted 8 left out, nine remain.
  EXPECT_EQ(grid.nLen, 9u);
  // The pre and post events each run once, with new tab 2 and former tab 1.
  EXPECT_EQ(pre, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(post, pre);
  EXPECT_EQ(window->oTabIndexs->current_index(), 1);

  window->oTabIndexs->SetCurrentIndex(2);
  // Importe > 27 keeps 28, 29 and 30; in NOMBRE order "N28" sorts first.
  EXPECT_EQ(grid.nLen, 3u);
  EXPECT_EQ(Name(), "N28");
  window->oTabIndexs->SetCurrentIndex(3);  // a text keeps the order, drops the scope
  EXPECT_EQ(dataset_->OrdName(), "NOMBRE");
  // Importe < 3 in NOMBRE order: records 1 and 2.
  EXPECT_EQ(grid.nLen, 2u);
  EXPECT_FALSE(window->lPapelera);
  EXPECT_TRUE(grid.lAutoOrder());

  // Into the bin with the filter bar open: "Filtrar" is clicked, which closes it.
  window->oMnntoFilterItem->Click();
  // The click opens the filter bar and ticks the item.
  EXPECT_TRUE(grid.lFilterBar);
  EXPECT_TRUE(window->oMnntoFilterItem->checked());
  window->oTabIndexs->SetCurrentIndex(4);
  EXPECT_TRUE(window->lPapelera);
  // Entering the bin closes the filter bar, unticks the item and turns auto order off.
  EXPECT_FALSE(grid.lFilterBar);
  EXPECT_FALSE(window->oMnntoFilterItem->checked());
  EXPECT_FALSE(grid.lAutoOrder());
  EXPECT_EQ(grid.nLen, 2u);
  // A text tab keeps the bin's flag; a tag tab decides it again.
  window->oTabIndexs->SetCurrentIndex(3);
  EXPECT_TRUE(window->lPapelera);
  window->oTabIndexs->SetCurrentIndex(0);
  EXPECT_FALSE(window->lPapelera);
  // Back on a tag tab, the list is indexed again.
  EXPECT_TRUE(window->lIndexed);
}

TEST_F(VMaintenanceTest, AMissingTagShowsTheStopBoxAndClearsIndexed) {
  auto window = MakeWindow([](ListWindow& list) {
    list.tab_cargos = {Array({Value::Text("CAJA")}), Array({Value::Text("NOEXISTE")})};
  });
  QString said;
  testing_support::BoxDriver driver([&](QWidget* box) {
    // Each box's labels are kept, and the box is dismissed with Esc.
    for (auto* label : box->findChildren<QLabel*>()) said += label->text();
    testing_support::PressEsc(box);
  });
  window->oTabIndexs->SetCurrentIndex(1);
  EXPECT_EQ(driver.shown(), 1);
  EXPECT_TRUE(said.contains(QStringLiteral("El Archivo no contiene Indice Relacionado"))) << said.toStdString();
  // lIndexed falls once the tag is not found.
  EXPECT_FALSE(window->lIndexed);
  EXPECT_EQ(window->oDBBrowse1->nLen, uint64_t(kRecords));  // natural order shows every record
}

TEST_F(VMaintenanceTest, RecordPanelAndTagTexts) {
  auto window = MakeWindow();
  TDBBrowse& grid = *window->oDBBrowse1;
  // Two steps down from the top give position 3 of the 28 rows the first tab shows.
  grid.GoDown();
  grid.GoDown();
  EXPECT_EQ(Panel(3), QStringLiteral("Registro: 3/28  "));

  // SetTag counts from 1 in aTags: 3 is IMPORTE, and the dataset moves to the top of that order,
  // record 1.
  window->SetTag(3);
  EXPECT_EQ(window->cTagName, "IMPORTE");
  EXPECT_EQ(window->oOptionList1->items().front()->text(), "Orden: IMPORTE");
  EXPECT_EQ(dataset_->engine().RecNo(), 1u);
  window->Set("nTag", Value::Integer(9));  // past the list: the first tag
  EXPECT_EQ(window->nTag(), 1);
  EXPECT_EQ(window->cTagName, "CAJA");
  window->aTags.clear();
  // With aTags empty, the first item reads "Sin Orden" and cTagName keeps its former value.
  window->SetTag(2);
  EXPECT_EQ(window->oOptionList1->items().front()->text(), "Sin Orden");
  EXPECT_EQ(window->cTagName, "CAJA");

  // The same rules as PrinterPanelText and FormatPanelText, written into panels 0 and 1.
  window->SetBarPrinter(Value::Text("HP;No;2"));
  window->SetBarFormat(Value::Text("Vale;1"));
  EXPECT_EQ(Panel(0), "HP, Directa, 2 Copia(s)");
  EXPECT_EQ(Panel(1), "Vale");
}

TEST_F(VMaintenanceTest, FiltrarIsEnabledWhileTheGridHasTheFocus) {
  auto window = MakeWindow();
  window->Activate();
  QApplication::setActiveWindow(frame_->widget());
  window->oDBBrowse1->view()->setFocus();
  QApplication::processEvents();
  // OptionsChecks enables "Filtrar" only while the grid view has the focus; "Nuevo" has no rule
  // and stays enabled.
  window->OptionsChecks();
  EXPECT_TRUE(window->oMnntoFilterItem->enabled());
  EXPECT_TRUE(window->oMnntoNewItem->enabled());  // no rule of its own
  // The rebar can take the focus only once its policy allows it.
  window->oReBar1->widget()->setFocusPolicy(Qt::StrongFocus);
  window->oReBar1->widget()->setFocus();
  QApplication::processEvents();
  window->OptionsChecks();
  EXPECT_FALSE(window->oMnntoFilterItem->enabled());
  // The grid's focus re-evaluates the items.
  window->oDBBrowse1->view()->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(window->oMnntoFilterItem->enabled());
}

TEST_F(VMaintenanceTest, ARuleThatFailsIsWrittenAndTheItemKeepsItsState) {
  auto window = MakeWindow();
  // The rule raises; the item keeps the disabled state set before, and OptionsChecks still fires
  // OnBrwChange once.
  window->oMnntoNewItem->SetEvent("OnCheckState", Handle([](std::span<const Value>) -> Value {
                                    xbase::Raise(xbase::ErrorCode::kNoVarMethod, "regla");
                                  }));
  window->oMnntoNewItem->SetEnabled(false);
  int changes = 0;
  window->SetEvent("OnBrwChange", Handle([&](std::span<const Value>) {
                     ++changes;
                     return Value();
                   }));
  window->OptionsChecks();
  EXPECT_FALSE(window->oMnntoNewItem->enabled());
  EXPECT_EQ(changes, 1);
}

TEST_F(VMaintenanceTest, ColumnTotalsGoToTheFooter) {
  auto window = MakeWindow([](ListWindow& list) {
    // Tab 0 scopes CAJA to "0002"; tab 1 scopes it to "9", which no record has, for the empty
    // total at the end.
    list.tab_cargos = {Array({Value::Text("CAJA"), Value::Text("0002")}), Array({Value::Text("CAJA"), Value::Text("9")})};
  });
  TDBBrowse& grid = *window->oDBBrowse1;
  auto& importe = dynamic_cast<TDBBrwColumn&>(*grid.aCols()[2]);
  grid.GoDown();
  // Every total must leave the dataset on this record.
  const uint32_t standing = dataset_->engine().RecNo();
  // Records 1, 7, 10, ..., 28 of the scope: 141.
  ASSERT_TRUE(window->ColAccounting(&importe));
  EXPECT_TRUE(grid.lFooter);
  // The footer takes the column's picture, right-aligned in ten characters.
  EXPECT_EQ(importe.cFooter.toStdString(), "    141.00");
  EXPECT_EQ(dataset_->engine().RecNo(), standing);
  EXPECT_TRUE(window->oManttoProgressBar->widget()->isHidden());

  // With the event: its answers are added; it receives the dataset and the field name.
  std::vector<std::string> fields;
  window->SetEvent("OnColAccounting", Handle([&](std::span<const Value> args) {
                     // args[2] is the field name; each of the nine records answers 2.
                     fields.push_back(args[2].text());
                     return Value::Number(2);
                   }));
  ASSERT_TRUE(window->ColAccounting(&importe));
  // 9 × 2 = 18.
  EXPECT_EQ(importe.cFooter.toStdString(), "     18.00");
  EXPECT_EQ(fields.size(), 9u);
  EXPECT_EQ(fields.front(), "IMPORTE");
  // A failing handler ends the total and leaves the footer as it was.
  window->SetEvent("OnColAccounting", Handle([](std::span<const Value>) -> Value {
                     xbase::Raise(xbase::ErrorCode::kNoVarMethod, "falla");
                   }));
  EXPECT_FALSE(window->ColAccounting(&importe));
  EXPECT_EQ(importe.cFooter.toStdString(), "     18.00");
  EXPECT_TRUE(window->oManttoProgressBar->widget()->isHidden());
  EXPECT_EQ(dataset_->engine().RecNo(), standing);
  // An empty list totals zero in the column's picture.
  window->SetEvent("OnColAccounting", kit::Handler());
  window->oTabIndexs->SetCurrentIndex(1);
  ASSERT_TRUE(window->ColAccounting(&importe));
  // Tab 1 holds no record, so the total is zero in the picture.
  EXPECT_EQ(importe.cFooter.toStdString(), "      0.00");
}

TEST_F(VMaintenanceTest, AColumnOfItsOwnTotalsAndFiltersWhatItShows) {
  auto window = MakeWindow([](ListWindow& list) { list.with_shown_column = true; });
  TDBBrowse& grid = *window->oDBBrowse1;
  auto& importe = dynamic_cast<TDBBrwColumn&>(*grid.aCols()[2]);
  auto& half = dynamic_cast<TDBBrwColumn&>(*grid.aCols()[4]);
  // MITAD's total must be half of IMPORTE's; both footers are read back as numbers with the commas
  // removed.
  ASSERT_TRUE(window->ColAccounting(&importe));
  const double whole = importe.cFooter.trimmed().remove(QLatin1Char(',')).toDouble();
  ASSERT_TRUE(window->ColAccounting(&half));
  EXPECT_DOUBLE_EQ(half.cFooter.trimmed().remove(QLatin1Char(',')).toDouble(), whole / 2);
  // A column without a total offers none.
  window->SetColumnTotal(&half, false);
  EXPECT_FALSE(window->ColAccounting(&half));
  window->SetColumnTotal(&half, true);
  EXPECT_TRUE(window->ColAccounting(&half));

  // Its filter cell compares the shown value, the typed text a value only.
  const uint64_t all = grid.nLen;
  window->Filter();
  // FilterCell(5) is MITAD's cell, the fifth column.
  QLineEdit* cell = grid.header()->FilterCell(5);
  ASSERT_NE(cell, nullptr);
  // Each text is applied with editingFinished; every row left must match it through
  // ShownValueMatches on MITAD's value, and some rows must go. "5" keeps the IMPORTE 10 row, "<=1"
  // keeps IMPORTE 1 and 2, and the last text is compared as a value, not run.
  for (const char* typed : {"5", "5.00", "<=1", "'+Deleted()+'"}) {
    SCOPED_TRACE(typed);
    cell->setText(QString::fromLatin1(typed));
    emit cell->editingFinished();
    for (grid.GoTop(); !dataset_->engine().Eof(); dataset_->engine().Skip(1)) {
      EXPECT_TRUE(ShownValueMatches(half.GetValue(), typed)) << dataset_->engine().RecNo();
    }
    EXPECT_LT(grid.nLen, all);
  }
}

TEST(ShownValueTest, TypedTextReadByTheKindOfTheShownValue) {
  const struct {
    Value shown;
    const char* typed;
    bool matches;
  } cases[] = {
      {Value::Number(150.5, 2), "150.50", true},  {Value::Number(150.5, 2), "150.5", true},
      {Value::Number(0, 2), "0", true},           {Value::Number(400, 2), "0", false},
      {Value::Number(400, 2), ">399.99", true},   {Value::Number(400, 2), "<>400", false},
      {Value::Number(400, 2), "<= 400", true},    {Value::Number(400, 2), "", true},
      {Value::Text("Papeleria"), "PEL", true},    {Value::Text("Papeleria"), "x", false},
      {Value::Logical(false), "N", true},         {Value::Logical(true), "N", false},
      {Value::FromDate(xbase::MakeDate(2026, 3, 15)), ">=01/03/2026", true},
      {Value::FromDate(xbase::MakeDate(2026, 3, 15)), "14/03/2026", false},
      {Value(), "1", false},
  };
  // A number matches a typed number, optionally after an operator and spaces, and an empty text
  // matches all; a text matches by case-insensitive containment; a logical false matches "N";
  // dates are typed day/month/year; nil matches nothing.
  for (const auto& test : cases) EXPECT_EQ(ShownValueMatches(test.shown, test.typed), test.matches) << test.typed;
}

TEST_F(VMaintenanceTest, TheTotalsMenuOffersTheColumnAndTheNormalView) {
  auto window = MakeWindow();
  TDBBrowse& grid = *window->oDBBrowse1;
  auto& importe = dynamic_cast<TDBBrwColumn&>(*grid.aCols()[2]);
  QStringList offered;
  auto choose = [&](const QString& wanted) {
    // Queued before the menu opens, so it fires while the popup runs its own loop: it lists each
    // action, marks disabled ones " (no)", triggers the wanted one and closes the menu.
    QTimer::singleShot(0, [&, wanted] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      offered.clear();
      for (QAction* action : menu->actions()) offered << action->text() + (action->isEnabled() ? "" : " (no)");
      for (QAction* action : menu->actions()) {
        if (action->text() == wanted) action->trigger();
      }
      menu->close();
    });
  };
  choose(QStringLiteral("Contabilizar Columna IMPORTE"));
  (void)importe.RaiseEvent("OnHeaderRClick");
  // Before any total only counting is offered; choosing it totals the column into the footer.
  EXPECT_EQ(offered, (QStringList{"Contabilizar Columna IMPORTE", "Columna Normal (no)"}));
  EXPECT_TRUE(grid.lFooter);
  EXPECT_FALSE(importe.cFooter.isEmpty());
  choose(QStringLiteral("Columna Normal"));
  window->BrwColAccounting(&importe);
  // With a total standing the offers swap, and "Columna Normal" hides the footer and empties it.
  EXPECT_EQ(offered, (QStringList{"Contabilizar Columna IMPORTE (no)", "Columna Normal"}));
  EXPECT_FALSE(grid.lFooter);
  EXPECT_TRUE(importe.cFooter.isEmpty());
}

TEST_F(VMaintenanceTest, BulkChangesTheCurrentOrTheSelectedRecords) {
  auto window = MakeWindow();
  TDBBrowse& grid = *window->oDBBrowse1;
  auto item_holder = std::make_shared<kit::XMenu>(*window);
  // The item stands for the menu entry BrowseCellChange receives; its tick shows whether every
  // record changed.
  auto item = item_holder->AddItem(QStringLiteral("Baja"));
  const Value set_b = Block([this](std::span<const Value>) {
    dataset_->Set("STATUS", Value::Text("B"));
    return Value();
  });
  auto status_of = [this](uint32_t record) {
    dataset_->engine().GoTo(record);
    return dataset_->engine().FieldGet("STATUS").text();
  };
  // One selected row: only the current record.
  grid.GoDown();
  const uint32_t current = dataset_->engine().RecNo();
  grid.aSelected = {current};
  // One selected row is the current one: only it changes, and the result counts 1.
  EXPECT_EQ(window->BrowseCellChange(Value::FromObject(item), set_b), 1);
  EXPECT_TRUE(item->checked());
  EXPECT_EQ(status_of(current), "B");
  int changed_elsewhere = 0;
  for (uint32_t record = 1; record <= kRecords; ++record) changed_elsewhere += record != current && status_of(record) == "B";
  EXPECT_EQ(changed_elsewhere, 0);

  // Three selected rows, one of which the block refuses: it stays, the others change, a box says so.
  grid.aSelected = {5, 9, 12};
  const Value set_s = Block([this](std::span<const Value>) {
    // The block refuses record 9 by raising.
    if (dataset_->engine().RecNo() == 9) xbase::Raise(xbase::ErrorCode::kDataType, "no");
    dataset_->Set("STATUS", Value::Text("S"));
    return Value();
  });
  QString said;
  testing_support::BoxDriver driver([&](QWidget* box) {
    for (auto* label : box->findChildren<QLabel*>()) said += label->text();
    testing_support::PressEsc(box);
  });
  // Two records changed; the item is left unticked, and one box reports the one that failed.
  EXPECT_EQ(window->BrowseCellChange(Value::FromObject(item), set_s), 2);
  EXPECT_FALSE(item->checked());
  EXPECT_EQ(status_of(5), "S");
  EXPECT_EQ(status_of(9), "A");
  EXPECT_EQ(status_of(12), "S");
  EXPECT_EQ(driver.shown(), 1);
  EXPECT_TRUE(said.contains(QStringLiteral("No se pudieron modificar 1 registro(s)."))) << said.toStdString();
}

TEST_F(VMaintenanceTest, TheCustomFilterTakesTheBuildersExpressionOrKeepsTheFormer) {
  auto window = MakeWindow();
  std::vector<std::string> fields_seen;
  std::vector<char> types_seen;
  std::string answer = "Importe > 26";
  // The builder is replaced by a function that records the field names and type letters and
  // returns answer.
  SetFilterBuilder([&](VMaintenance&, const std::vector<std::string>& fields, const std::vector<char>& types) {
    fields_seen = fields;
    types_seen = types;
    return std::optional<std::string>(answer);
  });
  auto item = window->AddOption(QStringLiteral("Filtro"), 4, "FilterCustom");
  item->SetCheckItem(true);
  item->Click();
  EXPECT_EQ(fields_seen, (std::vector<std::string>{"CAJA", "NOMBRE", "IMPORTE", "STATUS"}));
  EXPECT_EQ(types_seen, (std::vector<char>{'C', 'C', 'N', 'C'}));
  // Importe > 26 keeps records 27 to 30.
  EXPECT_EQ(window->oDBBrowse1->nLen, 4u);

  item->Click();  // the mark off clears the filter
  // Unticking removes the filter: back to the 28 rows.
  EXPECT_EQ(window->oDBBrowse1->nLen, uint64_t(kRecords - 2));
  item->Click();
  EXPECT_EQ(window->oDBBrowse1->nLen, 4u);
  answer = "Importe >";
  QString said;
  testing_support::BoxDriver driver([&](QWidget* box) {
    for (auto* label : box->findChildren<QLabel*>()) said += label->text();
    testing_support::PressEsc(box);
  });
  // "Importe >" cannot be applied: a box says so, the standing filter keeps its four rows, and the
  // item is unticked.
  window->FilterCustom(item.get());  // asked again while the filter stands
  EXPECT_EQ(driver.shown(), 1);
  EXPECT_EQ(window->oDBBrowse1->nLen, 4u);
  EXPECT_TRUE(said.contains(QStringLiteral("No se pudo aplicar el filtro."))) << said.toStdString();
  EXPECT_FALSE(item->checked());
  // The builder is restored so later tests get the real dialog.
  SetFilterBuilder({});
}

TEST_F(VMaintenanceTest, TheExplorerBarCollapsesAndExpands) {
  auto window = MakeWindow([](ListWindow& list) { list.with_hide_button = true; });
  kit::XButton& button = *window->oHideShowExplorer;
  // Collapsing narrows the bar to 60 and empties the item texts, keeping each under "Cargo";
  // expanding brings back 200 and the texts.
  button.Click();
  EXPECT_EQ(window->oExplorerBar1->widget()->width(), 60);
  EXPECT_EQ(window->oMnntoFilterItem->text(), "");
  EXPECT_EQ(window->oMnntoFilterItem->Get("Cargo").text(), "Filtrar");
  button.Click();
  EXPECT_EQ(window->oExplorerBar1->widget()->width(), 200);
  EXPECT_EQ(Options(), (std::vector<QString>{"Nuevo", "-", "Filtrar", "Imprimir Vista", "Vista a Excel", "-", "Cerrar"}));
}

TEST_F(VMaintenanceTest, TheGeneralViewHidesColumnsByItsMaskWhenItFitsTheGrid) {
  // The grid has four columns: a mask of another length, or one that hides them all, is ignored.
  const struct {
    const char* mask;
    std::vector<bool> visible;
  } cases[] = {
      {"0101", {false, true, false, true}},
      {"101", {true, true, true, true}},
      {"10110", {true, true, true, true}},
      {"0000", {true, true, true, true}},
  };
  AppData().AddData("Vistas_Otra_Lista_General", Value::Text("0000"));
  for (const auto& c : cases) {
    // The caption "Lista" reads Vistas_Lista_General, where a '0' hides the column at its place:
    // "0101" hides CAJA and IMPORTE.
    AppData().AddData("Vistas_Lista_General", Value::Text(c.mask));
    auto window = MakeWindow();
    std::vector<bool> visible;
    for (const auto& column : window->oDBBrowse1->aCols()) visible.push_back(column->lVisible);
    EXPECT_EQ(visible, c.visible) << c.mask;
    window->Close(true);
  }

  // A caption that cannot name a member shows the columns as laid out.
  auto window = MakeWindow([](ListWindow& list) { list.caption_ = QStringLiteral("Otra Lista"); });
  for (const auto& column : window->oDBBrowse1->aCols()) EXPECT_TRUE(column->lVisible);
}

TEST_F(VMaintenanceTest, ShowsItsWindow) {
  auto window = MakeWindow([](ListWindow& list) {
    list.with_hide_button = true;
    list.tab_cargos = {Array({Value::Text("CAJA")}), Array({Value::Text("CAJA"), Value::Text("0002")}),
                       Array({Value::Text("Papelera")})};
  });
  // Tabs are named for the screenshot, the bin's tab showing image 2, Recycle16 in the
  // construction test.
  window->oTabIndexs->item(0)->SetText(QStringLiteral("Todos"));
  window->oTabIndexs->item(1)->SetText(QStringLiteral("Caja 0002"));
  window->oTabIndexs->item(2)->SetText(QStringLiteral("Papelera"));
  window->oTabIndexs->SetTabImage(2, 2);
  window->SetBarPrinter(Value::Text("HP LaserJet;No;2"));
  window->SetBarFormat(Value::Text("Vale;1"));
  ASSERT_TRUE(window->ColAccounting(dynamic_cast<TDBBrwColumn*>(window->oDBBrowse1->aCols()[2].get())));
  QApplication::processEvents();
  EXPECT_EQ(testing_support::CutTexts(frame_->widget()), std::vector<std::string>());
  const QImage shot = frame_->widget()->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(1100, 700));
  std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
  EXPECT_TRUE(shot.save(FONDO_BINARY_DIR "/screenshots/vmaintenance.png"));
}

// The grid font saved by Ctrl+F12 ("&Grabar" loads [BROWSES] into the settings) is the font of
// the next list window that opens.
TEST_F(VMaintenanceTest, TheSavedGridFontIsTheFontOfTheNextWindow) {
  // Font settings as saved under [BROWSES], read when the next grid is built.
  AppData().AddData("BROWSES_FontName", Value::Text("Liberation Sans"));
  AppData().AddData("BROWSES_FontSize", Value::Integer(12));
  auto window = MakeWindow();
  const QFont font = window->oDBBrowse1->widget()->font();
  EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(font.pointSize(), 12);
}

// "Imprimir Vista" opens the grid printing dialog over the list window: a grid with a hidden
// column and an amount totalled into its footer, printed to the PDF "lista" of the PDF folder
// after names that are not plain file names were refused; the grid stays on its record.
TEST_F(VMaintenanceTest, ImprimirVistaPrintsTheGridToAPdfOfThePdfFolder) {
  // Spanish (Mexico) locale while the dialog runs; it is set back to C once the click returns.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
  // Printers that write files into the test folder, "Laser" being the only one and the default.
  testing_support::FilePrintersInPlace printers(std::make_unique<testing_support::FilePrinters>(
      folder_.path(), QStringList{QStringLiteral("Laser")}, QStringLiteral("Laser")));
  InstallPrintClasses();
  kit::Printer()->Set("nPaperSizeType", Value::Integer(1));
  AppData().AddData("DIR_PDF", Value::Text((folder_.path() / "pdf").string() + "/"));
  auto window = MakeWindow();
  TDBBrowse& grid = *window->oDBBrowse1;
  // STATUS is hidden so it must not print; IMPORTE is totalled so its footer prints.
  grid.aCols()[3]->lVisible = false;
  ASSERT_TRUE(window->ColAccounting(dynamic_cast<TDBBrwColumn*>(grid.aCols()[2].get())));
  grid.GoDown();
  grid.GoDown();
  const uint32_t standing = dataset_->engine().RecNo();
  const uint64_t key = grid.nKeyNo;

  // Names are tried in turn: the two with folders are refused, the empty one brings a request for
  // a name, and "lista" prints.
  std::vector<QString> names = {QStringLiteral("../x"), QStringLiteral("a/b"), QString(), QStringLiteral("lista")};
  std::vector<std::string> said;
  bool shot = false, pending = false;
  const QString caption = QStringLiteral("Impresión de Vista");
  testing_support::BoxDriver driver(
      [&](QWidget* box) {
        // Any box other than the print dialog is recorded and closed.
        if (box->windowTitle() != caption) {
          said.push_back(testing_support::BoxText(box).toStdString());
          box->close();
          return;
        }
        // pending keeps a second visit from acting before the queued click has run.
        if (pending || names.empty()) return;
        // First visit only: screenshot, tick "Generar PDF" and check the proposed name.
        if (!shot) {
          shot = true;
          std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
          EXPECT_TRUE(box->grab().save(FONDO_BINARY_DIR "/screenshots/vbrowse2printer.png"));
          EXPECT_EQ(testing_support::CutTexts(box), std::vector<std::string>());
          for (auto* check : box->findChildren<QCheckBox*>()) {
            if (check->text() == QStringLiteral("Generar PDF")) check->click();
          }
          // The name is proposed from the title, in focus.
          auto* proposed = qobject_cast<QLineEdit*>(box->focusWidget());
          EXPECT_TRUE(proposed != nullptr && proposed->text() == caption);
        }
        pending = true;
        const QString name = names.front();
        names.erase(names.begin());
        for (auto* edit : box->findChildren<QLineEdit*>()) {
          // The title's edit is the centred one.
          if (edit->isEnabled() && !(edit->alignment() & Qt::AlignHCenter)) edit->setText(name);
        }
        QTimer::singleShot(0, box, [box, &pending] {
          testing_support::Click(box, QStringLiteral("Imprimir"));
          pending = false;
        });
      },
      [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
  window->oMnntoQPrintItem->Click();
  QLocale::setDefault(QLocale::c());

  const std::string bad = "El nombre del archivo PDF no es v\xC3\xA1lido: escriba solo un nombre, sin carpetas.";
  const std::filesystem::path file = folder_.path() / "pdf" / "lista.PDF";
  // Two refusals, the request for a name, then the path of the saved PDF.
  EXPECT_EQ(said, (std::vector<std::string>{bad, bad, "Ingrese el Nombre del archivo PDF a generar",
                                            "El PDF se guard\xC3\xB3 en:\r\n" + file.string()}));
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(std::filesystem::exists(file));
  // Exactly one file ends up in the PDF folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path() / "pdf"), {}), 1);
  const QString text = testing_support::RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(file.string()), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(caption)) << text.toStdString();
  for (const char* head : {"CAJA", "NOMBRE", "IMPORTE"}) EXPECT_TRUE(text.contains(QLatin1String(head))) << head;
  EXPECT_FALSE(text.contains(QStringLiteral("STATUS")));
  // 1 + 2 + ... + 30 without the deleted 4 and 8, as the footer shows it; amounts right-aligned.
  EXPECT_TRUE(text.contains(QStringLiteral("453.00")));
  const auto pages = testing_support::PdfWords(file);
  ASSERT_EQ(pages.size(), 1u);
  // The right ends of 9.00, 30.00 and 453.00 must agree within one point.
  double right_edge = -1;
  for (const auto& word : pages.front()) {
    if (word.text != QStringLiteral("9.00") && word.text != QStringLiteral("30.00") && word.text != QStringLiteral("453.00")) continue;
    if (right_edge < 0) right_edge = word.x_max;
    EXPECT_NEAR(word.x_max, right_edge, 1.0) << word.text.toStdString();
  }
  EXPECT_GT(right_edge, 0);
  // The grid is back on the record and key position it had before printing.
  EXPECT_EQ(dataset_->engine().RecNo(), standing);
  EXPECT_EQ(grid.nKeyNo, key);
  EXPECT_TRUE(dataset_->lUpdLinked());
  kit::ResetPrinter();
}

// "Vista a Excel" opens the grid export over the list window: the workbook shown holds the
// visible columns under the heading, the amount formatted on its data cells.
TEST_F(VMaintenanceTest, VistaAExcelShowsTheGridInAWorkbook) {
  // FakeOpener keeps the path of the workbook it is asked to open.
  testing_support::FakeOpener opener;
  AppData().AddData("DIR_Temp", Value::Text(folder_.path().string() + "/"));
  AppData().AddData("EMPRESA_Nombre", Value::Text("Empresa de prueba"));
  auto window = MakeWindow();
  // STATUS is hidden, so column D is missing from the headings in row 4.
  window->oDBBrowse1->aCols()[3]->lVisible = false;
  bool shot = false;
  testing_support::BoxDriver driver([&](QWidget* box) {
    if (shot) return;
    shot = true;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Exportar datos a Excel"));
    std::filesystem::create_directories(FONDO_BINARY_DIR "/screenshots");
    EXPECT_TRUE(box->grab().save(FONDO_BINARY_DIR "/screenshots/vbrowse2excel.png"));
    EXPECT_EQ(testing_support::CutTexts(box), std::vector<std::string>());
    QTimer::singleShot(0, box, [box] { testing_support::Click(box, QStringLiteral("Exportar")); });
  });
  window->oMnntoQExcelItem->Click();
  ASSERT_EQ(opener.opened().size(), 1);
  const QJsonObject book = testing_support::ProbeWorkbook(opener.opened().front());
  EXPECT_EQ(book["active"].toString(), QStringLiteral("Lista")) << "the window's caption";
  // The heading rows 1 to 4 stay frozen above A5.
  EXPECT_EQ(book["freeze"].toString(), QStringLiteral("A5"));
  const QJsonObject cells = book["cells"].toObject();
  EXPECT_EQ(cells["A1"].toObject()["v"].toString(), QStringLiteral("Empresa de prueba"));
  EXPECT_EQ(cells["C4"].toObject()["v"].toString(), QStringLiteral("IMPORTE"));
  EXPECT_FALSE(cells.contains(QStringLiteral("D4")));
  EXPECT_EQ(cells["C5"].toObject()["fmt"].toString(), QStringLiteral("#,##0.00"));
  // Rows 5 to 32: the 28 records the tab shows.
  EXPECT_TRUE(cells.contains(QStringLiteral("A32")));
  EXPECT_FALSE(cells.contains(QStringLiteral("A33")));
  EXPECT_TRUE(dataset_->lUpdLinked());
}

}  // namespace
