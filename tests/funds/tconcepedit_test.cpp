#include "funds/tconcepedit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "concept_tables.h"
#include "concept_window_standin.h"
#include "funds/concept_rules.h"
#include "platform/kit/data/dbf_dataset.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tradiomenu.h"
#include "support/cut_texts.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"

namespace {

using funds_testing::Concept;
using funds_testing::ConceptWindowStandIn;
using xbase::Value;

// A row of the table as stored.
struct Stored {
  // Texts are kept as stored, so descriptions keep their padding to the field width: "REPOSICION"
  // is followed by ten spaces, making 20 characters.
  std::string tipo, clave, descrip, movto, status;
  bool modifica = false;
  // The defaulted equality lets EXPECT_EQ compare whole vectors of rows.
  bool operator==(const Stored&) const = default;
};

// Lets gtest print each differing row as its fields joined by "|" when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Stored& row) {
  return out << row.tipo << "|" << row.clave << "|" << row.descrip << "|" << row.movto << "|" << row.status << "|"
             << row.modifica;
}

class TConcepEditTest : public ::testing::Test {
 protected:
  TConcepEditTest() {
    concepts_ = tables_.Open();
    // The window shares concepts_, so a Seek on concepts_ decides which row Edit opens.
    window_ = std::make_shared<ConceptWindowStandIn>(concepts_);
    window_->New();
  }
  // Runs after every test, including one that failed part way through, so no window is left open.
  ~TConcepEditTest() override { window_->Close(true); }

  // Every concept under the tag FondoFijo, in key order, read through a new dataset.
  std::vector<Stored> Rows() {
    // A fresh Open gives a reader of its own, so the result does not depend on where concepts_
    // stands.
    auto reader = tables_.Open();
    std::vector<Stored> rows;
    kit::XDbfDataSet& engine = reader->engine();
    // Walks the dataset from GoTop until Eof, so the rows come out in the dataset's own order.
    for (engine.GoTop(); !engine.Eof(); engine.Skip(1)) {
      rows.push_back({engine.FieldGet("TIPO").text(), engine.FieldGet("CLAVE").text(),
                      engine.FieldGet("DESCRIP").text(), engine.FieldGet("MOVTO").text(),
                      engine.FieldGet("STATUS").text(), engine.FieldGet("MODIFICA").logical()});
    }
    return rows;
  }

  static void Type(kit::XControl& edit, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(edit.widget());
    line->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();  // the exit check of the control left runs now
    // Selecting everything first makes the typed keys replace the old text, which editing "11"
    // into "10" relies on.
    line->selectAll();
    QTest::keyClicks(line, text);
  }
  static void Grabar(TConcepEdit& dialog) { dialog.oButtGraba->Click(); }
  static void Cancelar(TConcepEdit& dialog) { dialog.oBtnSalir->Click(); }
  // isVisibleTo asks whether the label would show with the dialog, whether or not the dialog is on
  // screen yet.
  static bool NotModifiableShown(TConcepEdit& dialog) { return dialog.oLabel4->widget()->isVisibleTo(dialog.widget()); }

  // Adds a concept as a user would: key, description, kind and "Grabar".
  void AddConcept(const QString& key, const QString& description, int kind, bool* saved = nullptr) {
    // The callback runs while the dialog is open, and `saved`, when given, is handed on to AddNew.
    window_->AddNew(
        [&](TConcepEdit& dialog) {
          Type(*dialog.oClave, key);
          Type(*dialog.oDescrip, description);
          dialog.oCBxMovto->Select(kind);
          Grabar(dialog);
        },
        saved);
  }

  // Collects the texts of the boxes shown while it lives, pressing their "&Aceptar"; the concept
  // dialog itself is left alone.
  struct Boxes {
    std::vector<QString> texts;
    // The first lambda handles each box. The second one picks out boxes to skip, here any whose
    // title starts with "Concepto", which is the dialog's own caption.
    testing_support::BoxDriver driver{
        [this](QWidget* box) {
          QString shown;
          // Each label's text is followed by "|", giving one string per box that Shows can search.
          for (auto* label : box->findChildren<QLabel*>()) shown += label->text() + QLatin1Char('|');
          texts.push_back(shown);
          testing_support::Click(box, QStringLiteral("&Aceptar"));
        },
        [](QWidget* box) { return box->windowTitle().startsWith(QStringLiteral("Concepto")); }};
  };

  testing_support::QtApplication app_;
  funds_testing::ConceptTables tables_;
  std::shared_ptr<TDBFDataSet> concepts_;
  std::shared_ptr<ConceptWindowStandIn> window_;
};

// Whether a box's labels show `text` (its line breaks as the box shows them).
bool Shows(const QString& box, const char* text) {
  const QString wanted = QString::fromUtf8(text);
  // Also accepts the text with CRLF turned into LF, so "Clave ya Existente.\r\nVerifique." matches
  // a label that shows "Clave ya Existente.\nVerifique.".
  return box.contains(wanted) || box.contains(QString(wanted).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(TConcepEditTest, ANewUserAddsThreeConceptsStoredAsFundConcepts) {
  bool first_shows_not_modifiable = false, first_fields_enabled = false;
  QString caption;
  window_->AddNew([&](TConcepEdit& dialog) {
    caption = dialog.caption();
    first_shows_not_modifiable = NotModifiableShown(dialog);
    first_fields_enabled = dialog.oClave->widget()->isEnabled() && dialog.oStatus->widget()->isEnabled();
    Type(*dialog.oClave, QStringLiteral("01"));
    Type(*dialog.oDescrip, QStringLiteral("REPOSICION"));
    dialog.oCBxMovto->Select(0);
    Grabar(dialog);
  });
  EXPECT_EQ(caption, QStringLiteral("Concepto  - Fondo Fijo (Nuevo)"));
  // The label shows only for the first concept; the second dialog, opened once "01" exists,
  // expects it hidden.
  EXPECT_TRUE(first_shows_not_modifiable);  // the first concept of an empty catalogue
  EXPECT_TRUE(first_fields_enabled);

  bool second_not_modifiable = true;
  QString typed_description;
  window_->AddNew([&](TConcepEdit& dialog) {
    second_not_modifiable = NotModifiableShown(dialog);
    Type(*dialog.oClave, QStringLiteral("10"));
    auto* description = qobject_cast<QLineEdit*>(dialog.oDescrip->widget());
    description->setFocus();
    description->insert(QStringLiteral("papeleria"));  // pasted: no typing rule applies
    typed_description = description->text();
    dialog.oCBxMovto->Select(1);
    Grabar(dialog);
  });
  EXPECT_FALSE(second_not_modifiable);
  EXPECT_EQ(typed_description, QStringLiteral("papeleria"));
  AddConcept(QStringLiteral("11"), QStringLiteral("transporte"), 1);

  // Kind index 0 is stored as "I" and index 1 as "E". Descriptions are uppercased and padded to 20
  // characters, even the pasted "papeleria". Each row gets TIPO "H", STATUS "A" and MODIFICA true.
  const std::vector<Stored> expected = {
      {"H", "01", "REPOSICION          ", "I", "A", true},
      {"H", "10", "PAPELERIA           ", "E", "A", true},
      {"H", "11", "TRANSPORTE          ", "E", "A", true},
  };
  EXPECT_EQ(Rows(), expected);
}

TEST_F(TConcepEditTest, ATakenOrBlankKeyIsRefusedOnLeavingTheKeyAndAtGrabar) {
  AddConcept(QStringLiteral("10"), QStringLiteral("PAPELERIA"), 1);
  AddConcept(QStringLiteral("11"), QStringLiteral("TRANSPORTE"), 1);
  const std::vector<Stored> before = Rows();

  Boxes boxes;
  bool focus_back = false, still_open = false;
  const int result = window_->AddNew([&](TConcepEdit& dialog) {
    Type(*dialog.oClave, QStringLiteral("10"));
    QTest::keyClick(dialog.oClave->widget(), Qt::Key_Tab);
    // qWaitFor spins the event loop until a box has been recorded and focus is back in the key, or
    // until it times out.
    focus_back = QTest::qWaitFor([&] { return !boxes.texts.empty() && dialog.oClave->widget()->hasFocus(); });
    Grabar(dialog);  // refused again: the dialog stays
    still_open = dialog.widget()->isVisible();
    // Ctrl+A selects the key, and two spaces then replace it, which makes the key count as blank;
    // that gives the third box.
    QTest::keyClick(dialog.oClave->widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.oClave->widget(), QStringLiteral("  "));
    Grabar(dialog);
    Cancelar(dialog);
  });
  EXPECT_TRUE(focus_back);
  EXPECT_TRUE(still_open);
  // The dialog closed by "Cancelar" yields 2, while the saved edit further down yields 1.
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes.texts.size(), 3u);
  EXPECT_TRUE(Shows(boxes.texts[0], "Clave ya Existente.\r\nVerifique.")) << boxes.texts[0].toStdString();
  EXPECT_TRUE(Shows(boxes.texts[1], "Clave ya Existente.\r\nVerifique."));
  EXPECT_TRUE(Shows(boxes.texts[2], "Debe capturar la Clave.\r\nVerifique."));
  EXPECT_EQ(Rows(), before);

  // Editing "11" into "10" is refused at "Grabar"; keeping "11" saves.
  boxes.texts.clear();
  // Positions concepts_ on "11" so that Edit opens that concept.
  concepts_->Seek(Value::Text("11"), false);
  window_->Edit([&](TConcepEdit& dialog) {
    Type(*dialog.oClave, QStringLiteral("10"));
    QTest::keyClick(dialog.oClave->widget(), Qt::Key_Tab);  // no check on leaving while editing
    Grabar(dialog);
    Cancelar(dialog);
  });
  // Only the refusal at "Grabar" shows a box, because leaving the key by Tab is not checked while
  // editing.
  EXPECT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(Rows(), before);
  concepts_->Seek(Value::Text("11"), false);
  bool saved = false;
  EXPECT_EQ(window_->Edit(
                [&](TConcepEdit& dialog) {
                  Type(*dialog.oDescrip, QStringLiteral("taxis"));
                  Grabar(dialog);
                },
                &saved),
            1);
  EXPECT_TRUE(saved);
  // Index 1 is "11", since Rows lists "10" first in key order.
  EXPECT_EQ(Rows()[1].descrip, "TAXIS               ");
}

TEST_F(TConcepEditTest, AConceptNotMadeHereOpensLockedWithItsStatusAndKind) {
  // The last field is false, marking the concept as not made here, which is what locks the dialog.
  tables_.Add(*concepts_, {"05", "AJUSTE", "I", "S", "H", false, /*modifica=*/false});
  concepts_->Seek(Value::Text("05"), false);
  QString caption;
  bool not_modifiable = false, key_enabled = true, grabar_enabled = false;
  int status = 0;
  QString kind;
  QString balloon;
  std::vector<std::string> cut;
  window_->Edit([&](TConcepEdit& dialog) {
    caption = dialog.caption();
    not_modifiable = NotModifiableShown(dialog);
    // True if any of the four editing controls is enabled; the test expects all of them disabled
    // while "Grabar" stays enabled.
    key_enabled = dialog.oClave->widget()->isEnabled() || dialog.oStatus->widget()->isEnabled() ||
                  dialog.oCBxMovto->widget()->isEnabled() || dialog.oDescrip->widget()->isEnabled();
    grabar_enabled = dialog.oButtGraba->widget()->isEnabled();
    status = dialog.oStatus->selected();
    kind = dialog.oCBxMovto->selected_text();
    balloon = dialog.oClave->widget()->toolTip();
    cut = testing_support::CutTexts(dialog.widget());  // "No Modificable" whole
    Grabar(dialog);
  });
  EXPECT_EQ(caption, QStringLiteral("Concepto  - Fondo Fijo (Editando)"));
  EXPECT_TRUE(not_modifiable);
  EXPECT_EQ(cut, std::vector<std::string>());
  EXPECT_FALSE(key_enabled);
  EXPECT_TRUE(grabar_enabled);
  // Stored status "S" is shown as radio index 3.
  EXPECT_EQ(status, 3);
  EXPECT_EQ(kind, QStringLiteral("Ingreso"));
  EXPECT_EQ(balloon, QStringLiteral("Clave del Movimiento"));
  const std::vector<Stored> expected = {{"H", "05", "AJUSTE              ", "I", "S", false}};
  EXPECT_EQ(Rows(), expected);  // written back as shown
}

TEST_F(TConcepEditTest, TwoProcessesAddingTheSameKeyLeaveOneRow) {
  AddConcept(QStringLiteral("10"), QStringLiteral("PAPELERIA"), 1);
  // The child reads from go[0] and the parent writes to go[1].
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The other station adds "12" through the same rule, without a window.
    close(go[1]);
    char signal = 0;
    // The child blocks until the parent's byte arrives, which comes just before "Grabar", so both
    // saves start at nearly the same moment.
    if (read(go[0], &signal, 1) != 1) _exit(3);
    auto concepts = tables_.Open();
    kit::XDbfDataSet& record = concepts->engine();
    if (!record.AddNew()) _exit(4);
    record.FieldPut("TIPO", Value::Text("H"));
    record.FieldPut("CLAVE", Value::Text("12"));
    record.FieldPut("DESCRIP", Value::Text("OTRA ESTACION"));
    // The lock is taken after the fields are filled, so the key check and Update both run while it
    // is held.
    funds::ConceptSaveLock lock(concepts);
    if (!lock.held()) _exit(5);
    // A refusal cancels the appended record and exits with 1. Code 0 means saved, and codes 3 to 6
    // mark a failed setup step.
    if (funds::ConceptKeyRefusal(*concepts, "12", 0)) {
      record.Cancel();
      _exit(1);
    }
    _exit(record.Update() ? 0 : 6);
  }
  close(go[0]);
  Boxes boxes;
  bool saved = false;
  window_->AddNew(
      [&](TConcepEdit& dialog) {
        Type(*dialog.oClave, QStringLiteral("12"));
        Type(*dialog.oDescrip, QStringLiteral("ESTA ESTACION"));
        (void)!write(go[1], "g", 1);
        Grabar(dialog);
        // If the key was refused because the child saved first, the dialog stays open and is
        // cancelled so that AddNew returns.
        if (dialog.widget()->isVisible()) Cancelar(dialog);
      },
      &saved);
  close(go[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  const int child_code = WEXITSTATUS(status);
  ASSERT_TRUE(child_code == 0 || child_code == 1) << child_code;
  // `saved` must be true exactly when the child was refused (code 1).
  EXPECT_NE(saved, child_code == 0);  // exactly one of the two added it
  int twelves = 0;
  // Each comparison adds 1 or 0, counting the rows with key "12".
  for (const Stored& row : Rows()) twelves += row.clave == "12";
  EXPECT_EQ(twelves, 1);
}

}  // namespace
