/*
 * Exercises MSGCOPY, MSGMOVE and the registered MSGFILEOPR on a temporary tree. The source holds
 * two text files whose extensions differ in case, a .dbf, and a folder named x.txt that a mask
 * also matches. Drivers that pass over the progress window answer, or fail on, any question or
 * error box, so each test pins down which prompts a call may raise. Results are read straight from
 * disk, including what must still be missing after a refusal, an error or a cancel.
 */
#include "screen/dialogs/msgfileopr.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/xbase/registry.h"
#include "screen/dialogs/vmessage.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Click;

// Acts on every modal box but the progress window.
class NonProgressBoxDriver : public testing_support::BoxDriver {
 public:
  // The predicate tells the base driver which boxes to pass over; progress dialogs are skipped, so
  // act only sees questions and error boxes.
  explicit NonProgressBoxDriver(std::function<void(QWidget*)> act)
      : testing_support::BoxDriver(std::move(act),
                                   [](QWidget* box) { return qobject_cast<QProgressDialog*>(box) != nullptr; }) {}
};

// Returns an empty string when the box has no label named banner.
QString BannerOf(QWidget* box) {
  auto* banner = box->findChild<QLabel*>(QStringLiteral("banner"));
  return banner != nullptr ? banner->text() : QString();
}

// Parent folders are created first, which lets the fixture make the nested x.txt folder in one
// call.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

QString Name(const fs::path& path) { return QString::fromStdString(path.string()); }

class MsgFileOprTest : public ::testing::Test {
 protected:
  // src_ and dst_ are initialized from temp_ before this body runs, so temp_ must stay declared
  // above them; dst_ is not created here.
  MsgFileOprTest() {
    Write(src_ / "a.txt", "a");
    Write(src_ / "b.TXT", "b");
    Write(src_ / "c.dbf", "c");
    Write(src_ / "x.txt" / "inner.txt", "inner");  // a folder that matches the mask
  }
  testing_support::QtApplication app_;
  testing_support::TempFolder temp_;
  fs::path src_ = temp_.path() / "origen";
  fs::path dst_ = temp_.path() / "destino";
};

TEST_F(MsgFileOprTest, MaskCopiesTheMatchingFilesAndFoldersOnlyWhenAsked) {
  // Any box at all fails the test, because the copies below must finish without asking anything.
  NonProgressBoxDriver unexpected([](QWidget* box) {
    ADD_FAILURE() << BannerOf(box).toStdString();
    box->close();
  });
  // Windows-style: backslashes and a mask in another case.
  const QString mask = Name(temp_.path()) + QStringLiteral("\\ORIGEN\\*.Txt");
  // With the default arguments the mask matches files only, in any case, so the x.txt folder is
  // skipped and the sources stay in place.
  EXPECT_TRUE(MSGCOPY({mask}, {Name(dst_)}));
  EXPECT_EQ(Read(dst_ / "a.txt"), "a");
  EXPECT_EQ(Read(dst_ / "b.TXT"), "b");
  EXPECT_FALSE(fs::exists(dst_ / "c.dbf"));
  EXPECT_FALSE(fs::exists(dst_ / "x.txt"));
  EXPECT_TRUE(fs::exists(src_ / "a.txt"));

  // False as the fourth argument lets the mask take the matching folder too, copied with its
  // contents.
  EXPECT_TRUE(MSGCOPY({mask}, {Name(dst_)}, QString(), false));
  EXPECT_EQ(Read(dst_ / "x.txt" / "inner.txt"), "inner");
}

TEST_F(MsgFileOprTest, OneSourceTakesTheTargetNameAndPairedTargetsGoOneToOne) {
  // One source sent to a name that does not exist takes that name; with two sources and two
  // targets, each goes to its partner.
  EXPECT_TRUE(MSGCOPY({Name(src_ / "a.txt")}, {Name(dst_ / "nuevo.txt")}));
  EXPECT_EQ(Read(dst_ / "nuevo.txt"), "a");
  EXPECT_TRUE(MSGCOPY({Name(src_ / "a.txt"), Name(src_ / "c.dbf")}, {Name(dst_ / "uno.txt"), Name(dst_ / "dos.dbf")}));
  EXPECT_EQ(Read(dst_ / "uno.txt"), "a");
  EXPECT_EQ(Read(dst_ / "dos.dbf"), "c");
  // A whole folder, into a folder named with a trailing separator.
  EXPECT_TRUE(MSGCOPY({Name(src_ / "x.txt") + QLatin1Char('\\')}, {Name(dst_ / "copia") + QLatin1Char('\\')}));
  EXPECT_EQ(Read(dst_ / "copia" / "x.txt" / "inner.txt"), "inner");
}

TEST_F(MsgFileOprTest, ALinkInsideACopiedFolderStaysALink) {
  // The link points at an ancestor of the folder being copied, so following it would copy the tree
  // into itself.
  fs::create_directory_symlink(src_, src_ / "x.txt" / "arriba");  // points above itself
  EXPECT_TRUE(MSGCOPY({Name(src_ / "x.txt")}, {Name(dst_) + QLatin1Char('/')}));
  EXPECT_TRUE(fs::is_symlink(dst_ / "x.txt" / "arriba"));
  EXPECT_EQ(Read(dst_ / "x.txt" / "inner.txt"), "inner");
}

TEST_F(MsgFileOprTest, MoveLeavesNothingBehind) {
  // The mask with folders allowed moves x.txt with its contents, and c.dbf, outside the mask,
  // stays.
  EXPECT_TRUE(MSGMOVE({Name(src_ / "*.txt")}, {Name(dst_)}, QStringLiteral("Moviendo"), false));
  EXPECT_EQ(Read(dst_ / "a.txt"), "a");
  EXPECT_EQ(Read(dst_ / "x.txt" / "inner.txt"), "inner");
  EXPECT_FALSE(fs::exists(src_ / "a.txt"));
  EXPECT_FALSE(fs::exists(src_ / "x.txt"));
  EXPECT_TRUE(fs::exists(src_ / "c.dbf"));
}

TEST_F(MsgFileOprTest, ReplacingAnExistingFileIsAskedUnlessOkToAll) {
  struct Case {
    const char* name;
    QString answer;
    bool result;
    const char* a_after;   // the target a.txt afterwards
    int questions;
  };
  // Both targets already exist; only Yes to all must cover b.TXT without a second question, and
  // Cancel must stop before b.TXT is touched.
  const Case cases[] = {
      {"yes", QStringLiteral("&Si"), true, "a", 1},
      {"no keeps it", QStringLiteral("&No"), true, "old", 1},
      {"yes to all asks once", QStringLiteral("Si a &todo"), true, "a", 1},
      {"cancel aborts", QStringLiteral("&Cancelar"), false, "old", 1},
  };
  for (const Case& c : cases) {
    Write(dst_ / "a.txt", "old");
    Write(dst_ / "b.TXT", "old");
    QString title;
    NonProgressBoxDriver driver([&](QWidget* box) {
      title = box->windowTitle();
      Click(box, c.answer);
    });
    // False as the fifth argument makes the call ask before replacing each existing file.
    EXPECT_EQ(MSGCOPY({Name(src_ / "a.txt"), Name(src_ / "b.TXT")}, {Name(dst_)}, QString(), true, false), c.result)
        << c.name;
    EXPECT_EQ(Read(dst_ / "a.txt"), c.a_after) << c.name;
    EXPECT_EQ(title, QStringLiteral("Confirmar reemplazo de archivo")) << c.name;
    if (c.answer == QStringLiteral("Si a &todo")) {
      EXPECT_EQ(driver.shown(), 1) << c.name;
      EXPECT_EQ(Read(dst_ / "b.TXT"), "b") << c.name;
    }
    if (!c.result) {
      EXPECT_EQ(Read(dst_ / "b.TXT"), "old") << c.name;  // nothing after the abort
    }
  }

  // With the default arguments the existing a.txt is replaced without any question.
  NonProgressBoxDriver unexpected([](QWidget* box) {
    ADD_FAILURE() << "asked";
    box->close();
  });
  EXPECT_TRUE(MSGCOPY({Name(src_ / "a.txt")}, {Name(dst_)}));
  EXPECT_EQ(Read(dst_ / "a.txt"), "a");
}

TEST_F(MsgFileOprTest, NewTargetFolderIsAskedUnlessOkToAll) {
  {
    // The trailing separator names a folder that does not exist yet, so a question comes first; No
    // makes the call fail and create nothing.
    NonProgressBoxDriver driver([](QWidget* box) { Click(box, QStringLiteral("&No")); });
    EXPECT_FALSE(MSGCOPY({Name(src_ / "a.txt")}, {Name(dst_) + QLatin1Char('/')}, QString(), true, false));
    EXPECT_EQ(driver.shown(), 1);
    EXPECT_FALSE(fs::exists(dst_));
  }
  NonProgressBoxDriver driver([](QWidget* box) { Click(box, QStringLiteral("&Si")); });
  EXPECT_TRUE(MSGCOPY({Name(src_ / "a.txt")}, {Name(dst_) + QLatin1Char('/')}, QString(), true, false));
  EXPECT_EQ(Read(dst_ / "a.txt"), "a");
}

TEST_F(MsgFileOprTest, ErrorsAreShownUnlessAlarmAndAnswerFalse) {
  struct Case {
    const char* name;
    QStringList from, to;
    const char* message_start;
  };
  // Each case fails before any copy; the banner of the error box must start with the given text.
  const Case cases[] = {
      {"missing source", {Name(src_ / "falta.txt")}, {Name(dst_)}, "No se encontró el archivo de origen"},
      {"mask without match", {Name(src_ / "*.xls")}, {Name(dst_)}, "No se encontró ningún archivo de origen"},
      {"onto itself", {Name(src_ / "a.txt")}, {Name(src_)}, "El origen y el destino son el mismo archivo"},
      {"folder into itself", {Name(src_ / "x.txt")}, {Name(src_ / "x.txt" / "sub") + QLatin1Char('/')},
       "La carpeta de destino está dentro de la carpeta de origen"},
  };
  for (const Case& c : cases) {
    QString shown;
    {
      NonProgressBoxDriver driver([&](QWidget* box) {
        shown = BannerOf(box);
        Click(box, QStringLiteral("&Aceptar"));
      });
      EXPECT_FALSE(MSGCOPY(c.from, c.to)) << c.name;
      EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.message_start))) << c.name << ": " << shown.toStdString();
    }
    NonProgressBoxDriver silent([&](QWidget* box) {
      ADD_FAILURE() << c.name << ": shown with alarm";
      box->close();
    });
    // With true as the sixth argument the same failure still answers false, and no box may appear.
    EXPECT_FALSE(MSGCOPY(c.from, c.to, QString(), true, true, true)) << c.name;
  }
  EXPECT_EQ(Read(src_ / "a.txt"), "a");
  // Neither pass touched the source file or created the nested target folder.
  EXPECT_FALSE(fs::exists(src_ / "x.txt" / "sub"));
}

TEST_F(MsgFileOprTest, CancelInTheProgressWindowAborts) {
  for (int i = 0; i < 5; ++i) Write(src_ / "muchos" / ("f" + std::to_string(i) + ".dat"), "data");
  QString caption;
  QTimer poll;
  // The zero-interval timer runs inside the event loop that MSGCOPY keeps going; once the progress
  // window is visible it records its title and clicks every button in it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    if (progress == nullptr || !progress->isVisible()) return;
    caption = progress->windowTitle();
    for (auto* button : progress->findChildren<QPushButton*>()) button->click();
  });
  poll.start(0);
  EXPECT_FALSE(MSGCOPY({Name(src_ / "muchos" / "*.dat")}, {Name(dst_)}, QStringLiteral("Copiando respaldo")));
  EXPECT_EQ(caption, QStringLiteral("Copiando respaldo"));
  // The cancel stopped the run before the last file, and the call answered false.
  EXPECT_FALSE(fs::exists(dst_ / "f4.dat"));
}

TEST_F(MsgFileOprTest, RegisteredInTheFullRegistryOnly) {
  RegisterMessageFunctions();
  for (const char* name : {"MSGFILEOPR", "MSGCOPY", "MSGMOVE"}) {
    EXPECT_TRUE(xbase::FullRegistry().Has(name)) << name;
    EXPECT_FALSE(xbase::SafeRegistry().Has(name)) << name;
  }
  const xbase::FunctionEntry* entry = xbase::FullRegistry().Find("MSGFILEOPR");
  // A number, a source and a target in raw Value form; with these the call copies a.txt to z.txt,
  // as the read below shows.
  std::vector<xbase::Value> args{xbase::Value::Integer(2), xbase::Value::Text((src_ / "a.txt").string()),
                                 xbase::Value::Text((dst_ / "z.txt").string())};
  xbase::Value result;
  xbase::Call call("MSGFILEOPR", args, result, nullptr, nullptr);
  entry->function(call);
  EXPECT_TRUE(result.is_logical() && result.logical());
  EXPECT_EQ(Read(dst_ / "z.txt"), "a");
}

}  // namespace
