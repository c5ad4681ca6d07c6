/*
 * Checks controls bound to DBF fields: they show the current record, follow the dataset's moves,
 * and write typed values only while an edit is under way. SetUp creates a two-record table in a
 * temporary folder and shows a BoundForm on it. A control commits when the focus leaves it, which
 * is why Type moves the focus on. A refused value leaves the control showing the field, and the
 * tool tip gives the reason. Stored reads through a second open of the table, so it sees the file,
 * not the edit buffer.
 */
#include "platform/kit/controls/field_binding.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/dbf/table.h"
#include "platform/kit/controls/x_datepicker.h"
#include "platform/kit/controls/x_maskedit.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_form.h"
#include "platform/xbase/dates.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

// Wraps a calendar date as an xbase date value.
xbase::Value Day(int year, int month, int day) { return xbase::Value::FromDate(xbase::MakeDate(year, month, day)); }

// One edit of each kind, each bound to a field of the dataset, and a plain edit to move the
// focus to.
class BoundForm : public XForm {
 public:
  explicit BoundForm(XDataSet& dataset) : dataset_(dataset) {}
  void CreateForm() override {
    SetClientSize(320, 270);
    nombre = CreateControl<XEdit>(*this);
    nombre->SetBounds(8, 8, 200, 24);
    importe = std::make_shared<XMaskEdit>();
    // The picture is set before Create. Its ten characters give padded displays such as "
    // 50.00".
    importe->SetPicture(QStringLiteral("999,999.99"));
    importe->Create(*this);
    importe->SetBounds(8, 40, 200, 24);
    fecha = CreateControl<XDatePicker>(*this);
    fecha->SetBounds(8, 72, 200, 24);
    activo = CreateControl<XCheckBox>(*this);
    activo->SetBounds(8, 104, 200, 24);
    nota = std::make_shared<XEdit>();
    nota->set_multi_line(true);
    nota->Create(*this);
    nota->SetBounds(8, 136, 200, 60);
    other = CreateControl<XEdit>(*this);
    other->SetBounds(8, 204, 200, 24);
    cliente = CreateControl<XComboBox>(*this);
    cliente->SetBounds(8, 232, 200, 24);
    cliente->SetItems({QStringLiteral("PEREZ"), QStringLiteral("LOPEZ"), QStringLiteral("GARCIA")});
    EXPECT_TRUE(nombre->BindField(dataset_, "NOMBRE"));
    // Field names match regardless of case.
    EXPECT_TRUE(importe->BindField(dataset_, "importe"));
    EXPECT_TRUE(fecha->BindField(dataset_, "FECHA"));
    EXPECT_TRUE(activo->BindField(dataset_, "ACTIVO"));
    EXPECT_TRUE(nota->BindField(dataset_, "NOTA"));
    // Binding to a field the table lacks fails, and the unbound edit serves as the place to move
    // the focus to.
    EXPECT_FALSE(other->BindField(dataset_, "NOEXISTE"));
    // The combo box shares the NOMBRE field with the first edit, so both follow the same value.
    EXPECT_TRUE(cliente->BindField(dataset_, "NOMBRE"));
  }
  // Drops every binding; TearDown calls it before closing the form.
  void Unbind() {
    for (XEdit* edit : std::initializer_list<XEdit*>{nombre.get(), importe.get(), fecha.get(), nota.get()}) {
      edit->Unbind();
    }
    activo->Unbind();
    cliente->Unbind();
  }
  std::shared_ptr<XEdit> nombre, nota, other;
  std::shared_ptr<XMaskEdit> importe;
  std::shared_ptr<XDatePicker> fecha;
  std::shared_ptr<XCheckBox> activo;
  std::shared_ptr<XComboBox> cliente;

 private:
  XDataSet& dataset_;
};

struct Row {
  const char* nombre;
  double importe;
  xbase::Value fecha;
  bool activo;
  const char* nota;
};

class FieldBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<dbf::FieldSpec> fields = {
        {"NOMBRE", dbf::FieldType::kCharacter, 10, 0}, {"IMPORTE", dbf::FieldType::kNumeric, 10, 2},
        {"FECHA", dbf::FieldType::kDate, 8, 0},        {"ACTIVO", dbf::FieldType::kLogical, 1, 0},
        {"NOTA", dbf::FieldType::kMemo, 10, 0},
    };
    // IMPORTE is N 10,2: ten characters in all, two of them decimals.
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path_, fields).ok());
    dataset_ = Open();
    ASSERT_NE(dataset_, nullptr);
    for (const Row& row : rows_) {
      ASSERT_TRUE(dataset_->AddNew());
      dataset_->FieldPut("NOMBRE", xbase::Value::Text(row.nombre));
      dataset_->FieldPut("IMPORTE", xbase::Value::Number(row.importe, 2));
      dataset_->FieldPut("FECHA", row.fecha);
      dataset_->FieldPut("ACTIVO", xbase::Value::Logical(row.activo));
      dataset_->FieldPut("NOTA", xbase::Value::Text(row.nota));
      ASSERT_TRUE(dataset_->Update()) << dataset_->last_error();
    }
    dataset_->GoTop();
    form_ = std::make_shared<BoundForm>(*dataset_);
    form_->New();
    form_->Show();
    QApplication::setActiveWindow(form_->widget());
    // Waits until the window is active so that later setFocus calls give the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_->widget()));
  }
  void TearDown() override {
    form_->Unbind();
    form_->Close(true);
  }

  std::unique_ptr<XDbfDataSet> Open() {
    std::unique_ptr<XDbfDataSet> dataset;
    // On failure the test records it and the returned pointer stays null.
    EXPECT_TRUE(XDbfDataSet::Open(os::Env::Default(), path_, {}, dataset).ok());
    return dataset;
  }
  // A field of a record as another open of the table reads it from the file.
  xbase::Value Stored(uint32_t record, const char* field) {
    auto reader = Open();
    // Record numbers start at 1.
    reader->GoTo(record);
    return reader->FieldGet(field);
  }
  static void Focus(const XControl& control) {
    control.widget()->setFocus(Qt::OtherFocusReason);
    // The focus may arrive later, so this waits until the widget has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.widget()->hasFocus(); }));
  }
  // Replaces an edit's text by typing, then moves the focus on.
  void Type(const XEdit& edit, const QString& keys) {
    Focus(edit);
    // Selects all so that the keys replace the text instead of adding to it.
    if (auto* line = qobject_cast<QLineEdit*>(edit.widget())) line->selectAll();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(edit.widget())) memo->selectAll();
    QTest::keyClicks(edit.widget(), keys);
    // Leaving the edit is what commits the typed text.
    Focus(*form_->other);
  }
  static QString Shown(const XEdit& edit) { return edit.text(); }
  static std::string Tip(const XControl& control) { return control.widget()->toolTip().toStdString(); }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::string path_ = folder_.File("clientes.dbf");
  // The second row has an empty date and an empty note.
  const Row rows_[2] = {{"PEREZ", 50, Day(2026, 1, 15), true, "Primera\r\nlinea"},
                        {"LOPEZ", 1234.5, xbase::Value::FromDate({}), false, ""}};
  std::unique_ptr<XDbfDataSet> dataset_;
  std::shared_ptr<BoundForm> form_;
};

TEST_F(FieldBindingTest, BoundControlsShowTheCurrentRecordAndFollowTheDatasetsMoves) {
  struct Expected {
    const char* nombre;
    const char* importe;
    const char* fecha;
    bool activo;
    const char* nota;
  };
  // The memo's CR LF shows as a single line break, and an empty date shows as empty text.
  const Expected expected[] = {{"PEREZ", "     50.00", "15/01/2026", true, "Primera\nlinea"},
                               {"LOPEZ", "  1,234.50", "", false, ""}};
  const auto check = [&](const Expected& e) {
    SCOPED_TRACE(e.nombre);
    EXPECT_EQ(Shown(*form_->nombre).toStdString(), e.nombre);
    EXPECT_EQ(Shown(*form_->importe).toStdString(), e.importe);
    EXPECT_EQ(Shown(*form_->fecha).toStdString(), e.fecha);
    EXPECT_EQ(form_->activo->checked(), e.activo);
    EXPECT_EQ(qobject_cast<QCheckBox*>(form_->activo->widget())->isChecked(), e.activo);
    EXPECT_EQ(Shown(*form_->nota).toStdString(), e.nota);
    EXPECT_EQ(qobject_cast<QComboBox*>(form_->cliente->widget())->currentText().toStdString(), e.nombre);
  };
  check(expected[0]);
  dataset_->Skip();
  check(expected[1]);
  dataset_->GoTop();
  check(expected[0]);
  // GoTo(2) reaches the same record as Skip from the top.
  dataset_->GoTo(2);
  check(expected[1]);
}

// A new record shows blank in the bound controls at once, and giving it up shows the record the
// dataset stands on again.
TEST_F(FieldBindingTest, ANewRecordShowsBlankAndGivingItUpShowsTheRecordAgain) {
  ASSERT_TRUE(dataset_->AddNew()) << dataset_->last_error();
  // The new record's character field may show as spaces, so the text is trimmed.
  EXPECT_EQ(Shown(*form_->nombre).trimmed(), QString());
  EXPECT_EQ(Shown(*form_->nota), QString());
  EXPECT_FALSE(form_->activo->checked());
  ASSERT_TRUE(dataset_->Cancel());
  EXPECT_EQ(Shown(*form_->nombre).toStdString(), "PEREZ");
  EXPECT_TRUE(form_->activo->checked());
}

TEST_F(FieldBindingTest, TypedValuesGoIntoTheEditBufferAndUpdateWritesThem) {
  ASSERT_TRUE(dataset_->Edit());
  Type(*form_->nombre, QStringLiteral("garcia"));
  Type(*form_->importe, QStringLiteral("99.5"));
  Type(*form_->fecha, QStringLiteral("01/02/26"));
  Type(*form_->nota, QStringLiteral("Otra"));
  // Clicking the box toggles it from true to false.
  QTest::mouseClick(form_->activo->widget(), Qt::LeftButton, {}, QPoint(6, 12));
  // A year typed as 26 is shown as 2026.
  EXPECT_EQ(Shown(*form_->fecha), QStringLiteral("01/02/2026"));
  // The buffer holds them; the file does not until Update.
  EXPECT_EQ(dataset_->FieldGet("NOMBRE").text(), "garcia    ");
  // Both the buffer and the file pad text to the field's width of ten.
  EXPECT_EQ(Stored(1, "NOMBRE").text(), "PEREZ     ");
  ASSERT_TRUE(dataset_->Update()) << dataset_->last_error();

  EXPECT_EQ(Stored(1, "NOMBRE").text(), "garcia    ");
  EXPECT_DOUBLE_EQ(Stored(1, "IMPORTE").number(), 99.5);
  EXPECT_EQ(Stored(1, "FECHA").date(), xbase::MakeDate(2026, 2, 1));
  EXPECT_FALSE(Stored(1, "ACTIVO").logical());
  EXPECT_EQ(Stored(1, "NOTA").text(), "Otra");
  // The record not edited is as it was.
  EXPECT_EQ(Stored(2, "NOMBRE").text(), "LOPEZ     ");
}

TEST_F(FieldBindingTest, FastModeWritesAtOnce) {
  dataset_->GoTo(2);
  ASSERT_TRUE(dataset_->FastEdit()) << dataset_->last_error();
  Type(*form_->nombre, QStringLiteral("RUIZ"));
  Type(*form_->fecha, QStringLiteral("28/02/2026"));
  // Fast edit writes each value to the file as it is committed, before FastUpdate runs.
  EXPECT_EQ(Stored(2, "NOMBRE").text(), "RUIZ      ");
  EXPECT_EQ(Stored(2, "FECHA").date(), xbase::MakeDate(2026, 2, 28));
  ASSERT_TRUE(dataset_->FastUpdate());
}

TEST_F(FieldBindingTest, ADateThatDoesNotParseNeverReachesTheTable) {
  ASSERT_TRUE(dataset_->Edit());
  Type(*form_->fecha, QStringLiteral("31/02/2026"));
  EXPECT_EQ(Shown(*form_->fecha), QStringLiteral("15/01/2026"));
  // An impossible day is refused: the picker shows the old date again, and the tool tip gives the
  // typed text and the value kept.
  EXPECT_EQ(Tip(*form_->fecha), "«31/02/2026» no es una fecha válida (dd/mm/aaaa); se conserva 15/01/2026");
  EXPECT_EQ(dataset_->FieldGet("FECHA").date(), xbase::MakeDate(2026, 1, 15));
  ASSERT_TRUE(dataset_->Update());
  EXPECT_EQ(Stored(1, "FECHA").date(), xbase::MakeDate(2026, 1, 15));
}

TEST_F(FieldBindingTest, WithoutAnEditUnderWayTheFieldIsKeptAndTheTooltipSaysWhy) {
  Type(*form_->nombre, QStringLiteral("DIAZ"));
  EXPECT_EQ(Shown(*form_->nombre), QStringLiteral("PEREZ"));
  EXPECT_EQ(Tip(*form_->nombre), "El registro no está en edición: NOMBRE no se modificó");
  EXPECT_EQ(Stored(1, "NOMBRE").text(), "PEREZ     ");

  // A number too wide for its field (N 10,2), typed where no picture limits it, is refused the
  // same way; a good value clears the reason.
  ASSERT_TRUE(dataset_->Edit());
  form_->importe->SetPicture(QString());
  // With two decimals, 123456789 needs 12 characters, more than the field's 10, so the value stays
  // 50.
  Type(*form_->importe, QStringLiteral("123456789"));
  EXPECT_DOUBLE_EQ(form_->importe->value().number(), 50);
  EXPECT_EQ(Tip(*form_->importe), "El valor no cabe en el campo IMPORTE");
  EXPECT_DOUBLE_EQ(dataset_->FieldGet("IMPORTE").number(), 50);
  Type(*form_->nombre, QStringLiteral("DIAZ"));
  // The accepted value empties the tool tip.
  EXPECT_EQ(Tip(*form_->nombre), "");
  EXPECT_EQ(dataset_->FieldGet("NOMBRE").text(), "DIAZ      ");
  dataset_->Cancel();
}

TEST_F(FieldBindingTest, ADatasetDestroyedFirstLeavesItsControlsEmptyAndRefusing) {
  dataset_.reset();
  // With the dataset gone, the edit shows empty text and refuses typing as though no edit were
  // under way.
  EXPECT_EQ(Shown(*form_->nombre), QString());
  Type(*form_->nombre, QStringLiteral("DIAZ"));
  EXPECT_EQ(Tip(*form_->nombre), "El registro no está en edición: NOMBRE no se modificó");
  EXPECT_EQ(Stored(1, "NOMBRE").text(), "PEREZ     ");
}

TEST_F(FieldBindingTest, TextTypedAndNotWrittenIsDroppedWhenTheDatasetMoves) {
  ASSERT_TRUE(dataset_->Edit());
  Focus(*form_->nombre);
  qobject_cast<QLineEdit*>(form_->nombre->widget())->selectAll();
  QTest::keyClicks(form_->nombre->widget(), QStringLiteral("NADIE"));
  // Cancelling before the move means NADIE is never written, and moving the focus afterwards
  // writes nothing to the second record either.
  dataset_->Cancel();
  dataset_->Skip();
  EXPECT_EQ(Shown(*form_->nombre), QStringLiteral("LOPEZ"));
  Focus(*form_->other);
  EXPECT_EQ(Stored(2, "NOMBRE").text(), "LOPEZ     ");
  EXPECT_EQ(Stored(1, "NOMBRE").text(), "PEREZ     ");
}

TEST_F(FieldBindingTest, AComboBoxWritesTheItemChosenAndFallsBackWhenRefused) {
  auto* combo = qobject_cast<QComboBox*>(form_->cliente->widget());
  dataset_->GoTo(2);
  Focus(*form_->cliente);
  QTest::keyClick(combo, Qt::Key_Down);  // not editing: refused
  EXPECT_EQ(combo->currentText(), QStringLiteral("LOPEZ"));
  EXPECT_EQ(Tip(*form_->cliente), "El registro no está en edición: NOMBRE no se modificó");

  ASSERT_TRUE(dataset_->Edit());
  QTest::keyClick(combo, Qt::Key_Down);
  // Down moves from LOPEZ to the next item, GARCIA.
  EXPECT_EQ(combo->currentText(), QStringLiteral("GARCIA"));
  EXPECT_EQ(Tip(*form_->cliente), "");
  ASSERT_TRUE(dataset_->Update());
  EXPECT_EQ(Stored(2, "NOMBRE").text(), "GARCIA    ");
}

}  // namespace
}  // namespace kit
