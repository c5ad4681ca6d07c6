// The main road, walked as a new user walks it, through the program's own start on an empty home
// folder: the installation, the first supervisor, the concepts, the fund window, the opening
// amount, an income, an expense with a receipt type added on the way, a refused expense, the
// verification, the queries by concept and by movement printed and exported, the closing, and what a second
// open of the tables finds afterwards.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "admin/vmaintenance.h"
#include "dialog_steps.h"
#include "first_start.h"
#include "fund_window_output.h"
#include "funds/fondofijo.h"
#include "funds/startup.h"
#include "funds/tconceptos.h"
#include "funds/tfondofijomain.h"
#include "funds/tfondofijomovs.h"
#include "funds/tfondofijorconcepto.h"
#include "funds/tfondosfijos.h"
#include "helpers/vappdata.h"
#include "helpers/vdatabases.h"
#include "helpers/vtoolsdate.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/xbase/dates.h"
#include "reports/print_test_support.h"
#include "query_preview.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/controls/ttreeview.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tarraybrowse.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/user_password.h"
#include "shell/vacercade.h"
#include "stored_rows.h"
#include "support/fake_opener.h"
#include "support/menu_items.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/workbook_probe.h"
#include "voucher_layout.h"

namespace {

using funds_testing::ClickNamed;
using funds_testing::Named;
using funds_testing::QueryOption;
using funds_testing::ReadRows;
using funds_testing::StoredRow;
using funds_testing::TypeInto;
using testing_support::BoxText;
using testing_support::Click;
using testing_support::ItemNamed;
using xbase::Value;

const QString kMovementCaption = QStringLiteral("Movimiento de Fondo Fijo");

// Moves the focus to the named control, as a Tab or a click elsewhere does.
void FocusOn(QWidget* window, const char* name) {
  if (auto* widget = Named<QWidget>(window, name)) {
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
}

// Chooses the first entry of the named list that starts with `text`.
void Choose(QWidget* window, const char* name, const QString& text) {
  auto* list = Named<QComboBox>(window, name);
  if (list == nullptr) return;
  for (int i = 0; i < list->count(); ++i) {
    if (list->itemText(i).startsWith(text)) {
      // As a user does with the keyboard: to the first entry, then down to it.
      list->setFocus(Qt::TabFocusReason);
      QTest::keyClick(list, Qt::Key_Home);
      for (int step = 0; step < i; ++step) QTest::keyClick(list, Qt::Key_Down);
      EXPECT_EQ(list->currentIndex(), i) << name;
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text.toStdString() << " in " << name;
}

// The user of the road: the dialogs of the windows are filled by the scene set for them; any
// other box is read and accepted (a text box gets the receipt type typed first).
class User {
 public:
  User()
      : dialogs_([this](QWidget* dialog) { ActOnDialog(dialog); }, [this](QWidget* box) { return !IsDialog(box); }),
        boxes_([this](QWidget* box) { ActOnBox(box); }, [this](QWidget* box) { return printing || IsDialog(box); }) {}

  // What to do in the next dialog of the windows (a concept or a movement).
  std::function<void(QWidget*)> scene;
  std::vector<QString> said;
  bool on_road = false;
  // While a report prints or exports, its preview, progress and file boxes are answered by that
  // step.
  bool printing = false;

 private:
  bool IsDialog(QWidget* window) const {
    const QString title = window->windowTitle();
    return title == kMovementCaption || title.startsWith(QStringLiteral("Concepto ")) ||
           title == QStringLiteral("Seleccionar Impresora");
  }
  void ActOnDialog(QWidget* dialog) {
    if (!on_road || acted_.count(dialog) != 0) return;
    acted_.insert(dialog);
    if (!scene) {
      ADD_FAILURE() << "a dialog without a scene: " << dialog->windowTitle().toStdString();
      dialog->close();
      return;
    }
    auto act = std::move(scene);
    scene = nullptr;
    // The user works in the dialog once it is the active window, as on a desktop.
    QApplication::setActiveWindow(dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)) << dialog->windowTitle().toStdString();
    act(dialog);
  }
  void ActOnBox(QWidget* box) {
    if (!on_road) return;
    if (auto* line = box->findChild<QLineEdit*>(); line != nullptr && line->isVisible()) {
      said.push_back(QStringLiteral("+ ") + box->windowTitle());
      line->setFocus();
      QTest::keyClicks(line, QStringLiteral("factura"));
      return Click(box, QStringLiteral("&Aceptar"));
    }
    said.push_back(BoxText(box));
    // The questions on the road ("Cerrar Caja") are meant: "Sí".
    if (testing_support::Button(box, QStringLiteral("&Si")) != nullptr) return Click(box, QStringLiteral("&Si"));
    Click(box, QStringLiteral("&Aceptar"));
  }

  std::set<QWidget*> acted_;
  testing_support::BoxDriver dialogs_;
  testing_support::BoxDriver boxes_;
};

// A concept added through the catalogue's "Nuevo" and its dialog.
void AddConcept(User& user, TConceptos& window, const QString& key, const QString& description, bool expense) {
  user.scene = [=](QWidget* dialog) {
    TypeInto(dialog, "oClave", key);
    TypeInto(dialog, "oDescrip", description);
    Choose(dialog, "oCBxMovto", expense ? QStringLiteral("Egreso") : QStringLiteral("Ingreso"));
    ClickNamed(dialog, "oButtGraba");
  };
  window.oMnntoNewItem->Click();
}

std::string PanelText(const TMaskEdit& edit) { return kit::ToCp1252(edit.text().trimmed()); }

// Chooses `wanted` in the next pop-up menu, as the user does with the keyboard.
void ChooseFromPopUp(const QString& wanted) {
  QTimer::singleShot(0, [wanted] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
      if (action->text() == wanted && action->isEnabled()) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    ADD_FAILURE() << "no item " << wanted.toStdString();
    menu->close();
  });
}

// A right click on the title of the fund grid's column `column` (1-based), choosing `wanted`.
void HeaderMenu(TFondosFijos& fund, int column, const QString& wanted) {
  QHeaderView* header = fund.oDBBrowse1->view()->horizontalHeader();
  ChooseFromPopUp(wanted);
  QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                    QPoint(header->sectionViewportPosition(column - 1) + 10, header->height() / 2));
  QApplication::processEvents();
}

// The texts of the fund grid's column `column` (1-based), top to bottom.
std::vector<std::string> ColumnShown(TFondosFijos& fund, int column) {
  QAbstractItemModel* model = fund.oDBBrowse1->view()->model();
  std::vector<std::string> texts;
  for (int row = 0; row < model->rowCount(); ++row) {
    texts.push_back(model->index(row, column - 1).data().toString().trimmed().toStdString());
  }
  return texts;
}

// The fund window among the main window's children, or null.
std::shared_ptr<TFondosFijos> FundWindowOf(TFondoFijoMain& main) {
  for (const auto& child : main.Children()) {
    if (auto window = std::dynamic_pointer_cast<TFondosFijos>(child)) return window;
  }
  return nullptr;
}

// The option "Cerrar" of a list window.
void CloseListWindow(VMaintenance& window) {
  for (const auto& item : window.oOptionList1->items()) {
    if (item->text() == QStringLiteral("Cerrar")) {
      item->Click();
      QApplication::processEvents();
      return;
    }
  }
  ADD_FAILURE() << "no Cerrar";
}

// A movement entered in the dialog: the kind, the concept by its key, the amount.
std::function<void(QWidget*)> EntryScene(bool expense, const QString& concept_key, const QString& amount) {
  return [=](QWidget* dialog) {
    if (expense) {
      const auto choices = Named<QWidget>(dialog, "oRMMovimiento")->findChildren<QRadioButton*>();
      ASSERT_EQ(choices.size(), 2);
      QTest::mouseClick(choices[1], Qt::LeftButton, {}, QPoint(6, choices[1]->height() / 2));
    }
    Choose(dialog, "oCBxConcepto", concept_key);
    TypeInto(dialog, "oMonto", amount);
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
  };
}

struct Panel {
  std::string opening, income, expense, balance;
  bool operator==(const Panel&) const = default;
};

Panel PanelOf(const TFondosFijos& window) {
  return {PanelText(*window.oMaskEdit1), PanelText(*window.oMaskEdit2), PanelText(*window.oMaskEdit3),
          PanelText(*window.oMaskEdit4)};
}

// A query window among the main window's children, or null.
template <class Window>
std::shared_ptr<Window> QueryWindowOf(TFondoFijoMain& main) {
  for (const auto& child : main.Children()) {
    if (auto window = std::dynamic_pointer_cast<Window>(child)) return window;
  }
  return nullptr;
}

// The texts of a query grid's visible column `column` (1-based), top to bottom, trimmed (with
// `indent`, only their trailing blanks).
std::vector<std::string> QueryColumn(FundQueryWindow& window, int column, bool indent = false) {
  QAbstractItemModel* model = window.oArrayBrowse1->view()->model();
  std::vector<std::string> texts;
  for (int row = 0; row < model->rowCount(); ++row) {
    std::string text = kit::ToCp1252(model->index(row, column - 1).data().toString());
    text.erase(text.find_last_not_of(' ') + 1);
    if (!indent) text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    texts.push_back(text);
  }
  return texts;
}

// The texts and numbers of the last workbook the desktop was asked to open, read by openpyxl.
struct Workbook {
  QStringList texts;
  std::vector<double> numbers;
  bool Holds(double number) const { return std::find(numbers.begin(), numbers.end(), number) != numbers.end(); }
};
Workbook LastWorkbook(const testing_support::FakeOpener& opener) {
  Workbook book;
  if (opener.opened().isEmpty()) return book;
  const QJsonObject cells = testing_support::ProbeWorkbook(opener.opened().back())["cells"].toObject();
  for (auto cell = cells.begin(); cell != cells.end(); ++cell) {
    const QJsonValue value = cell.value().toObject()["v"];
    if (value.isString()) book.texts << value.toString();
    if (value.isDouble()) book.numbers.push_back(value.toDouble());
  }
  return book;
}

// "Imprimir" of a query window, the preview saved as a PDF through its button; the PDF's text.
QString PrintQuery(User& user, FundQueryWindow& window, const std::filesystem::path& file) {
  user.printing = true;
  const QString text = funds_testing::PrintThroughPreview(
      [&] {
        for (const auto& item : window.oOptionList2->items()) {
          if (item->text() == QStringLiteral("Imprimir")) item->Click();
        }
      },
      file);
  user.printing = false;
  return text;
}

// The voucher of the 150.50 expense as the file printer wrote it: one half-letter page read
// back. The file is removed for the next print.
void ExpectVoucher(const std::filesystem::path& pdf) {
  ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
  EXPECT_EQ(testing_support::PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
  const QString size = testing_support::PdfInfo(pdf, QStringLiteral("Page size"));
  EXPECT_TRUE(size.contains(QStringLiteral("x 396 pts"))) << size.toStdString();  // 139.7 mm long
  const QString read = testing_support::RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
  const std::string text = std::regex_replace(read.toStdString(), std::regex(" +"), " ");
  std::vector<std::string> wanted = {"COMPROBANTE DE FONDO FIJO", "Folio: 2", "PAPELERIA", "FACTURA", "$ 150.50",
                                     "( ciento cincuenta pesos 50/100 m.n. )"};
  const Value company = OptionalSetting("EMPRESA_Nombre");
  if (company.is_text() && !QString::fromLatin1(company.text()).trimmed().isEmpty()) {
    wanted.push_back(kit::FromCp1252(company.text()).trimmed().toStdString());
  }
  for (const std::string& part : wanted) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(funds_testing::VoucherLayoutFaults(pdf), std::vector<std::string>());
  std::filesystem::remove(pdf);
}

// The road from the main window on: every step a user takes, with what he sees checked on the
// way. Ends with "&Salir".
void WalkTheRoad(TFondoFijoMain& main, User& user, std::vector<StoredRow>& seen_movements,
                 const std::filesystem::path& voucher_pdf, const testing_support::FakeOpener& opener) {
  user.on_road = true;
  auto menu = [&](int drop_down, const QString& text) {
    kit::XMenuItem* item = ItemNamed(main.menu_bar_object()->items()[size_t(drop_down)]->submenu().items(), text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    item->action()->trigger();
    QApplication::processEvents();
  };

  // The concepts.
  menu(1, QStringLiteral("&Conceptos"));
  ASSERT_EQ(main.Children().size(), 1u);
  auto concepts = std::dynamic_pointer_cast<TConceptos>(main.Children()[0]);
  ASSERT_NE(concepts, nullptr);
  AddConcept(user, *concepts, QStringLiteral("01"), QStringLiteral("REPOSICION"), false);
  AddConcept(user, *concepts, QStringLiteral("10"), QStringLiteral("PAPELERIA"), true);
  EXPECT_EQ(concepts->oDataSet->engine().KeyCount(), 2u);

  // The fund window on an unopened period.
  menu(2, QStringLiteral("&Fondo Fijo"));
  std::shared_ptr<TFondosFijos> fund = FundWindowOf(main);
  ASSERT_NE(fund, nullptr);
  EXPECT_EQ(PanelOf(*fund), (Panel{"0.00", "0.00", "0.00", "0.00"}));

  // The opening amount.
  user.scene = [](QWidget* dialog) {
    TypeInto(dialog, "oMonto", QStringLiteral("1000"));
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
  };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(PanelOf(*fund), (Panel{"1,000.00", "0.00", "0.00", "1,000.00"}));

  // An income on "01".
  user.scene = EntryScene(false, QStringLiteral("01"), QStringLiteral("250"));
  fund->oMnntoNewItem->Click();

  // The printer panel, as the supervisor: vouchers go to "PDF-Comprobantes", without the
  // preview, one copy.
  user.scene = [](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>();
    const auto found = list == nullptr ? QList<QListWidgetItem*>()
                                       : list->findItems(QStringLiteral("PDF-Comprobantes"), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1);
    if (found.size() != 1) return Click(dialog, QStringLiteral("&Cancelar"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    for (auto* check : dialog->findChildren<QCheckBox*>()) {
      if (check->isChecked()) QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    }
    if (auto* copies = dialog->findChild<QLineEdit*>()) {
      copies->setFocus(Qt::TabFocusReason);
      copies->selectAll();
      QTest::keyClicks(copies, QStringLiteral("1"));
    }
    Click(dialog, QStringLiteral("&Aceptar"));
  };
  fund->oStatusBar1->ClickPanel(0);
  const QString printer_panel = fund->oStatusBar1->panels()[0].text;
  EXPECT_TRUE(printer_panel.contains(QStringLiteral("PDF-Comprobantes"))) << printer_panel.toStdString();
  EXPECT_FALSE(printer_panel.contains(QStringLiteral("Previa"))) << printer_panel.toStdString();
  EXPECT_TRUE(printer_panel.contains(QStringLiteral("1 Copia"))) << printer_panel.toStdString();

  // An expense on "10", its receipt type added with "+", its voucher printed on saving.
  user.scene = [](QWidget* dialog) {
    const auto choices = Named<QWidget>(dialog, "oRMMovimiento")->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 2);
    QTest::mouseClick(choices[1], Qt::LeftButton, {}, QPoint(6, choices[1]->height() / 2));
    Choose(dialog, "oCBxConcepto", QStringLiteral("10"));
    ClickNamed(dialog, "oGlassBtn1");
    EXPECT_EQ(Named<QComboBox>(dialog, "oCombobox1")->currentText(), QStringLiteral("FACTURA"));
    TypeInto(dialog, "oMonto", QStringLiteral("150.50"));
    FocusOn(dialog, "oMemo1");
    if (auto* print = Named<QCheckBox>(dialog, "oImprimir")) {
      EXPECT_TRUE(print->isEnabled());
      QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(6, print->height() / 2));
      EXPECT_TRUE(print->isChecked());
    }
    ClickNamed(dialog, "oBtnGrabar");
  };
  fund->oMnntoNewItem->Click();
  ExpectVoucher(voucher_pdf);
  // A second income on "01".
  user.scene = EntryScene(false, QStringLiteral("01"), QStringLiteral("150"));
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(PanelOf(*fund), (Panel{"1,000.00", "400.00", "150.50", "1,249.50"}));
  EXPECT_EQ(fund->oStatusBar1->panels()[3].text.trimmed(), QStringLiteral("Registro: 3/3"));
  EXPECT_EQ(fund->oDBBrowse1->top_row(), 0u);  // every row in sight, the new one current
  EXPECT_EQ(ColumnShown(*fund, 10), (std::vector<std::string>{"1,250.00", "1,099.50", "1,249.50"}));

  // One cent more than the balance: refused on leaving the amount and at "&Aceptar".
  user.said.clear();
  user.scene = [](QWidget* dialog) {
    const auto choices = Named<QWidget>(dialog, "oRMMovimiento")->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 2);
    QTest::mouseClick(choices[1], Qt::LeftButton, {}, QPoint(6, choices[1]->height() / 2));
    TypeInto(dialog, "oMonto", QStringLiteral("1249.51"));
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
    QApplication::processEvents();
    ClickNamed(dialog, "oButton2");
  };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(user.said, (std::vector<QString>{QStringLiteral("El Monto no es Válido."),
                                             QStringLiteral("El Monto no es Válido.")}));
  EXPECT_EQ(PanelOf(*fund), (Panel{"1,000.00", "400.00", "150.50", "1,249.50"}));

  // The totals of both amount columns, from the titles' pop-up.
  HeaderMenu(*fund, 8, QStringLiteral("Contabilizar Columna Ingreso $"));
  EXPECT_EQ(fund->oDBBrowse1->aCols()[7]->cFooter.trimmed(), QStringLiteral("400.00"));
  HeaderMenu(*fund, 8, QStringLiteral("Columna Normal"));
  HeaderMenu(*fund, 9, QStringLiteral("Contabilizar Columna Egreso $"));
  EXPECT_EQ(fund->oDBBrowse1->aCols()[8]->cFooter.trimmed(), QStringLiteral("150.50"));
  HeaderMenu(*fund, 9, QStringLiteral("Columna Normal"));
  EXPECT_FALSE(fund->oDBBrowse1->lFooter);

  // "Verificar hasta posición actual" by a right click on the middle row.
  QTableView* view = fund->oDBBrowse1->view();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->model()->rowCount(), 3);
  const QRect middle = view->visualRect(view->model()->index(1, 3));
  ChooseFromPopUp(QStringLiteral("Verificar hasta posición actual"));
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, middle.center());
  QApplication::processEvents();
  EXPECT_EQ(fund->oStatusBar1->panels()[3].text.trimmed(), QStringLiteral("Registro: 2/3"));

  // "Re-Emitir" on the expense prints its voucher again.
  fund->oMnntoRePrintItem->Click();
  QApplication::processEvents();
  ExpectVoucher(voucher_pdf);

  // "Imprimir Vista" to a PDF and "Vista a Excel": what the grid shows, to the cent.
  user.printing = true;
  funds_testing::PrintViewToPdf(*fund, QStringLiteral("movimientos"));
  funds_testing::ExportViewToWorkbook(*fund);
  user.printing = false;
  const std::filesystem::path view_pdf = std::filesystem::current_path() / "PDF" / "movimientos.PDF";
  ASSERT_TRUE(std::filesystem::exists(view_pdf));
  EXPECT_EQ(testing_support::PdfWords(view_pdf).size(), 1u);
  EXPECT_EQ(funds_testing::PrintedViewFaults(view_pdf, funds_testing::GridHeaders(*fund, 0),
                                             funds_testing::GridTexts(*fund, 0)),
            std::vector<std::string>());
  ASSERT_EQ(opener.opened().size(), 1);
  EXPECT_EQ(funds_testing::WorkbookViewFaults(opener.opened().back(), funds_testing::GridHeaders(*fund, 0),
                                              funds_testing::GridTexts(*fund, 0)),
            std::vector<std::string>());

  // The picture of the fund window with the period's movements.
  QApplication::processEvents();
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(main.widget()->grab().save(QString::fromStdString((folder / "main_road_fund_window.png").string())));
  seen_movements = ReadRows((std::filesystem::current_path() / "Datos" / "FondFMov.dbf").string());

  // The day's movements queried by concept ("&Reportes" > "&Fondo Fijo" > "&Conceptos") and printed.
  auto reports = [&](const QString& text) {
    kit::XMenuItem* funds = ItemNamed(main.menu_bar_object()->items()[3]->submenu(), QStringLiteral("&Fondo Fijo"));
    ASSERT_NE(funds, nullptr);
    kit::XMenuItem* item = ItemNamed(funds->submenu(), text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    item->action()->trigger();
    QApplication::processEvents();
  };
  const std::string today = VDTOSTR(Value::FromDate(xbase::Today()));
  reports(QStringLiteral("&Conceptos"));
  auto by_concept = QueryWindowOf<TFondoFijoRConcepto>(main);
  ASSERT_NE(by_concept, nullptr);
  ClickNamed(by_concept->widget(), "oBtnBuscar");
  EXPECT_EQ(QueryColumn(*by_concept, 9), (std::vector<std::string>{"1,250.00", "1,099.50", "1,249.50"}));
  EXPECT_TRUE(main.widget()->grab().save(QString::fromStdString((folder / "main_road_query.png").string())));
  const std::filesystem::path pdfs = std::filesystem::current_path();
  ASSERT_EQ(main.active_child().get(), static_cast<kit::XForm*>(by_concept.get()));
  QString printed = PrintQuery(user, *by_concept, pdfs / "consulta_dia");
  // The query that printed is the window in use again, not another child ("Conceptos").
  EXPECT_EQ(main.active_child().get(), static_cast<kit::XForm*>(by_concept.get()));
  user.printing = true;  // the export's progress window
  QueryOption(*by_concept, QStringLiteral("Exportar a Excel"));
  user.printing = false;
  ASSERT_EQ(opener.opened().size(), 2);
  Workbook book = LastWorkbook(opener);
  for (const char* text : {"Consultas de Fondo Fijo", "Fecha", "Concepto", "Ingreso $", "Egreso", "Saldo $"}) {
    EXPECT_TRUE(book.texts.contains(QLatin1String(text))) << text;
  }
  for (double amount : {250.0, 150.0, 150.5, 1249.5}) EXPECT_TRUE(book.Holds(amount)) << amount;
  for (const char* text : {"Consultas de Fondo Fijo", today.c_str(), "Saldo Inicial:", "1,000.00", "400.00", "150.50",
                           "Saldo Actual:", "Hora"}) {
    EXPECT_TRUE(printed.contains(kit::FromCp1252(text))) << text << "\n" << printed.toStdString();
  }
  EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("Saldo Actual:\\s+1,249\\.50")))) << printed.toStdString();
  Choose(by_concept->widget(), "oCBxConcepto", QStringLiteral("10"));
  ClickNamed(by_concept->widget(), "oBtnBuscar");
  EXPECT_EQ(QueryColumn(*by_concept, 2), (std::vector<std::string>{"(10) PAPELERIA"}));
  printed = PrintQuery(user, *by_concept, pdfs / "consulta_papeleria");
  EXPECT_TRUE(printed.contains(QStringLiteral("Movimiento: 10: PAPELERIA"))) << printed.toStdString();
  EXPECT_FALSE(printed.contains(QStringLiteral("Hora")));
  EXPECT_FALSE(printed.contains(QStringLiteral("Saldo Inicial:")));

  // The sums of both concepts, each with its movements.
  reports(QStringLiteral("&Movimientos"));
  auto sums = QueryWindowOf<TFondoFijoMovs>(main);
  ASSERT_NE(sums, nullptr);
  kit::CheckTreeModel& tree = sums->oTVConceptos->model();
  ASSERT_EQ(tree.root().children.size(), 2u);
  for (const auto& node : tree.root().children) tree.setData(tree.IndexOf(node.get()), Qt::Checked, Qt::CheckStateRole);
  ClickNamed(sums->widget(), "oCBxDesglose");
  ClickNamed(sums->widget(), "oBtnBuscar");
  EXPECT_EQ(QueryColumn(*sums, 2, true),
            (std::vector<std::string>{"(01) REPOSICION", "", "", "(10) PAPELERIA", "     FACTURA"}));
  EXPECT_EQ(QueryColumn(*sums, 5), (std::vector<std::string>{"400.00", "250.00", "150.00", "150.50", "150.50"}));
  printed = PrintQuery(user, *sums, pdfs / "consulta_movimientos");
  for (const char* text : {"Consulta de Fondo Fijo", today.c_str(), "400.00", "250.00", "150.50", "FACTURA"}) {
    EXPECT_TRUE(printed.contains(kit::FromCp1252(text))) << text << "\n" << printed.toStdString();
  }
  user.printing = true;
  QueryOption(*sums, QStringLiteral("Exportar a Excel"));
  user.printing = false;
  ASSERT_EQ(opener.opened().size(), 3);
  book = LastWorkbook(opener);
  EXPECT_TRUE(book.texts.contains(QStringLiteral("     FACTURA")));
  for (double amount : {400.0, 150.5, 250.0}) EXPECT_TRUE(book.Holds(amount)) << amount;
  sums->SalirClick();
  QApplication::processEvents();
  sums.reset();

  // "Cerrar Caja" after its question, then "Nuevo" on the closed period.
  ASSERT_TRUE(fund->oGBtnCerrarCaja->widget()->isEnabled());
  user.said.clear();
  qobject_cast<QAbstractButton*>(fund->oGBtnCerrarCaja->widget())->click();
  ASSERT_EQ(user.said.size(), 1u);
  EXPECT_TRUE(user.said[0].startsWith(QStringLiteral("¿Cerrar la Caja "))) << user.said[0].toStdString();
  EXPECT_FALSE(fund->oGBtnCerrarCaja->widget()->isEnabled());
  EXPECT_EQ(fund->oGBtnCerrarCaja->text(), QStringLiteral("CERRADA"));
  EXPECT_EQ(PanelOf(*fund), (Panel{"1,000.00", "400.00", "150.50", "1,249.50"}));
  // "Nuevo" is off on the closed period; Insert tells why, without opening the dialog.
  EXPECT_FALSE(fund->oMnntoNewItem->enabled());
  user.said.clear();
  fund->oDBBrowse1->view()->setFocus();
  QTest::keyClick(fund->oDBBrowse1->view(), Qt::Key_Insert);
  EXPECT_EQ(user.said, (std::vector<QString>{QStringLiteral("La Caja ya se encuentra Cerrada.")}));
  CloseListWindow(*fund);
  fund.reset();

  // The closed period's query shows its final balance.
  reports(QStringLiteral("&Conceptos"));
  Choose(by_concept->widget(), "oCBxConcepto", QStringLiteral("Todos"));
  ClickNamed(by_concept->widget(), "oBtnBuscar");
  printed = PrintQuery(user, *by_concept, pdfs / "consulta_cerrada");
  EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("Saldo Final:\\s+1,249\\.50")))) << printed.toStdString();
  by_concept->SalirClick();
  QApplication::processEvents();
  by_concept.reset();

  // A second walk with monthly periods (the setting CONFIG_TipoCaja 2), next January: the month
  // is opened and an expense recorded on the 20th.
  int this_year = 0, this_month = 0, this_day = 0;
  xbase::SplitDate(xbase::Today(), this_year, this_month, this_day);
  const int next_year = this_year + 1;
  AppData().AddData("CONFIG_TipoCaja", Value::Integer(2));
  AppData().AddData("dFechadeTrabajo", Value::FromDate(xbase::MakeDate(next_year, 1, 20)));
  menu(2, QStringLiteral("&Fondo Fijo"));
  fund = FundWindowOf(main);
  ASSERT_NE(fund, nullptr);
  EXPECT_EQ(fund->oTabIndexs->item(0)->text(), QStringLiteral("Enero"));
  user.scene = [](QWidget* dialog) {
    TypeInto(dialog, "oMonto", QStringLiteral("500"));
    FocusOn(dialog, "oMemo1");
    ClickNamed(dialog, "oBtnGrabar");
  };
  fund->oMnntoNewItem->Click();
  user.scene = EntryScene(true, QStringLiteral("10"), QStringLiteral("100"));
  fund->oMnntoNewItem->Click();
  CloseListWindow(*fund);
  fund.reset();

  // In February, an income entered from January's tab goes after January's last movement.
  AppData().AddData("dFechadeTrabajo", Value::FromDate(xbase::MakeDate(next_year, 2, 10)));
  menu(2, QStringLiteral("&Fondo Fijo"));
  fund = FundWindowOf(main);
  ASSERT_NE(fund, nullptr);
  std::vector<QString> tabs;
  for (int i = 0; i < fund->oTabIndexs->count(); ++i) tabs.push_back(fund->oTabIndexs->item(i)->text());
  ASSERT_GE(tabs.size(), 2u);
  EXPECT_EQ(tabs[0], QStringLiteral("Febrero"));
  EXPECT_EQ(tabs[1], QStringLiteral("Enero"));
  fund->oTabIndexs->SetCurrentIndex(1);
  QApplication::processEvents();
  QString entry_date;
  user.scene = [&entry_date](QWidget* dialog) {
    if (auto* date = Named<QLineEdit>(dialog, "oFecha")) entry_date = date->text();
    EntryScene(false, QStringLiteral("01"), QStringLiteral("300"))(dialog);
  };
  fund->oMnntoNewItem->Click();
  EXPECT_EQ(entry_date, QStringLiteral("20/01/%1").arg(next_year));
  EXPECT_EQ(ColumnShown(*fund, 10), (std::vector<std::string>{"400.00", "700.00"}));
  EXPECT_EQ(PanelOf(*fund), (Panel{"500.00", "300.00", "100.00", "700.00"}));

  user.on_road = false;
  main.menu_bar_object()->items()[0]->action()->trigger();  // "&Salir"
}

TEST(MainRoadTest, ANewUserOpensTheFundMovesMoneyVerifiesAndClosesAndTheTablesKeepIt) {
  testing_support::QtApplication app;
  funds_testing::FirstStart start;
  testing_support::FilePrintersInPlace printers{std::make_unique<testing_support::FilePrinters>(
      start.home(), QStringList{QStringLiteral("PDF-Comprobantes")}, QStringLiteral("PDF-Comprobantes"))};
  User user;
  std::vector<StoredRow> seen_movements;
  testing_support::FakeOpener opener;
  QTimer walker;
  QObject::connect(&walker, &QTimer::timeout, [&] {
    auto main = start.MainWindowUp();
    if (!main) return;
    walker.stop();
    main->widget()->resize(1366, 768);  // a laptop screen
    WalkTheRoad(*main, user, seen_movements, printers.printers().OutputOf(QStringLiteral("PDF-Comprobantes")), opener);
    if (QApplication::activeModalWidget() == nullptr) return;
    // A step failed with a dialog still open: close it so that the program ends.
    QApplication::activeModalWidget()->close();
  });
  walker.start(0);
  std::string refusal;
  EXPECT_EQ(funds::RunMainWindow(refusal), 0);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(start.steps(), (std::vector<std::string>{"Instalaci\xF3n Finalizada", "primer usuario", "acceso"}));
  start.End();
  const std::filesystem::path data = start.home() / "Datos";

  // Before closing, the movements through the middle one were marked as verified.
  ASSERT_EQ(seen_movements.size(), 3u);
  EXPECT_EQ(seen_movements[0]["VERIFICADO"], "T");
  EXPECT_EQ(seen_movements[1]["VERIFICADO"], "T");
  EXPECT_NE(seen_movements[2]["VERIFICADO"], "T");

  // A second open of the tables, after the program has ended.
  const std::vector<StoredRow> concepts = ReadRows((data / "Concepto.dbf").string());
  ASSERT_EQ(concepts.size(), 2u);
  EXPECT_EQ(concepts[0]["CLAVE"], "01");
  EXPECT_EQ(concepts[0]["DESCRIP"], "REPOSICION");
  EXPECT_EQ(concepts[0]["MOVTO"], "I");
  EXPECT_EQ(concepts[1]["CLAVE"], "10");
  EXPECT_EQ(concepts[1]["DESCRIP"], "PAPELERIA");
  EXPECT_EQ(concepts[1]["MOVTO"], "E");
  for (const StoredRow& row : concepts) {
    EXPECT_EQ(row["TIPO"], "H");
    EXPECT_EQ(row["STATUS"], "A");
  }

  const std::vector<StoredRow> headers = ReadRows((data / "FondFijo.dbf").string());
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0]["ABREMONTO"], "1000.00");
  EXPECT_EQ(headers[0]["INGRESOS"], "400.00");
  EXPECT_EQ(headers[0]["EGRESOS"], "150.50");
  EXPECT_EQ(headers[0]["NUMEROMOV"], "3");
  EXPECT_EQ(headers[0]["CIERRE"], "T");
  EXPECT_EQ(headers[0]["CIERREMONT"], "1249.50");
  EXPECT_EQ(headers[1]["ABREMONTO"], "500.00");
  EXPECT_EQ(headers[1]["CIERRE"], "F");

  const std::vector<StoredRow> movements = ReadRows((data / "FondFMov.dbf").string());
  ASSERT_EQ(movements.size(), 5u);
  const struct {
    const char *number, *amount, *kind, *concept_key, *receipt, *balance, *verified;
  } expected[] = {{"1", "250.00", "I", "01", "", "1250.00", "T"},
                  {"2", "150.50", "E", "10", "FACTURA", "1099.50", "T"},
                  {"3", "150.00", "I", "01", "", "1249.50", "F"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const StoredRow& row = movements[i];
    EXPECT_FALSE(row.deleted);
    EXPECT_EQ(row["NUMEROMOV"], expected[i].number);
    EXPECT_EQ(row["MONTO"], expected[i].amount);
    EXPECT_EQ(row["MOVTO"], expected[i].kind);
    EXPECT_EQ(row["CONCEPTO"], expected[i].concept_key);
    EXPECT_EQ(row["COMPROBANT"], expected[i].receipt);
    EXPECT_EQ(row["SALDO"], expected[i].balance);
    EXPECT_EQ(row["STATUS"], "A");
    EXPECT_EQ(row["VERIFICADO"] == "T", std::string(expected[i].verified) == "T");
    EXPECT_EQ(row["FECHA"], headers[0]["FECHA"]);
  }
  // The monthly period: both movements on January's last day with movements, the 20th.
  EXPECT_EQ(movements[3]["FECHA"], movements[4]["FECHA"]);
  EXPECT_EQ(movements[3]["FECHA"].substr(4), "0120");

  // Every header equals its movements, and every SALDO is the running balance in the grid's order
  // (date, then order of recording), each period read on its own key (a day, then a month).
  const size_t key_lengths[] = {8, 6};
  for (size_t h = 0; h < headers.size(); ++h) {
    SCOPED_TRACE(headers[h]["FECHA"]);
    const std::string key = headers[h]["FECHA"].substr(0, key_lengths[h]);
    std::vector<StoredRow> period;
    for (const StoredRow& row : movements) {
      if (!row.deleted && row["FECHA"].starts_with(key)) period.push_back(row);
    }
    std::stable_sort(period.begin(), period.end(),
                     [](const StoredRow& a, const StoredRow& b) { return a["FECHA"] < b["FECHA"]; });
    int64_t balance = funds_testing::StoredCents(headers[h]["ABREMONTO"]);
    int64_t income = 0, expense = 0;
    for (size_t i = 0; i < period.size(); ++i) {
      const int64_t amount = funds_testing::StoredCents(period[i]["MONTO"]);
      (period[i]["MOVTO"] == "I" ? income : expense) += amount;
      balance += period[i]["MOVTO"] == "I" ? amount : -amount;
      EXPECT_EQ(funds_testing::StoredCents(period[i]["SALDO"]), balance) << i;
      EXPECT_EQ(std::stoll(period[i]["NUMEROMOV"]), int64_t(i + 1));
    }
    EXPECT_EQ(std::stoll(headers[h]["NUMEROMOV"]), int64_t(period.size()));
    EXPECT_EQ(funds_testing::StoredCents(headers[h]["INGRESOS"]), income);
    EXPECT_EQ(funds_testing::StoredCents(headers[h]["EGRESOS"]), expense);
  }

  const std::vector<StoredRow> lists = ReadRows((data / "MultOpcs.dbf").string());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["TIPO"], "B");
  EXPECT_EQ(lists[0]["DESCRIP"], "FACTURA");
  EXPECT_EQ(lists[0]["CONCEPTO"], "10");
}

}  // namespace
