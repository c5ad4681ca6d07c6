#pragma once

// What the tests of the data administration share: stand-ins for the functions that layers above
// register by name (the product's index list, the count of logged-in users, the first
// supervisor), settings on a temporary home, a small dictionary, and a box driver that records
// what the boxes said.

#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "helpers/vindex.h"
#include "platform/dbf/cdx_index.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/kit/app/qt_text.h"
#include "platform/xbase/registry.h"
#include "screen/data/tdatasource.h"
#include "support/killing_env.h"
#include "support/modal_boxes.h"
#include "support/temp_folder.h"

namespace admin_testing {

struct StandIns {
  int logged_in = 0;       // what VUSERLOGGED answers
  int first_user_calls = 0;
  bool with_params = false;  // what CARGAINDICES was last asked
  bool bad_key = false;      // Clientes' first tag gets a key that does not compile
};

inline StandIns& Stand() {
  static StandIns stand;
  return stand;
}

// The declarations of the test dictionary's tables: Params (no tags), Clientes (Clave, Papelera),
// Movs (Fecha).
inline xbase::Value Declarations(bool with_params) {
  xbase::Value list = xbase::Value::NewArray();
  auto add = [&](const std::shared_ptr<vIndex>& declaration) {
    list.array().push_back(xbase::Value::FromObject(declaration));
  };
  using xbase::Value;
  if (with_params) add(vIndex::Make("Params", "Par\xE1metros"));
  auto clientes = vIndex::Make("Clientes", "Clientes");
  clientes->AddTag(Value::Text("Clave"), Value::Text(Stand().bad_key ? "CLAVE +" : "CLAVE"), Value::Text("!Deleted()"));
  clientes->AddTag(Value::Text("Papelera"), Value::Text("CLAVE"), Value::Text("Deleted()"));
  add(clientes);
  auto movs = vIndex::Make("Movs", "Movimientos");
  movs->AddTag(Value::Text("Fecha"), Value::Text("DtoS(FECHA)+FOLIO"), Value::Text("!Deleted()"));
  add(movs);
  return list;
}

inline void RegisterStandIns() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("CARGAINDICES", 1, Safety::kFullOnly, [](Call& call) {
    Stand().with_params = call.arg(0).is_logical() && call.arg(0).logical();
    call.result() = Declarations(Stand().with_params);
  });
  xbase::RegisterFunction("VUSERLOGGED", 1, Safety::kFullOnly,
                          [](Call& call) { call.result() = xbase::Value::Integer(Stand().logged_in); });
  xbase::RegisterFunction("VUSERFIRST", 1, Safety::kFullOnly, [](Call&) { ++Stand().first_user_calls; });
}

inline const char* DictionaryText() {
  return "Diccionario de prueba ------------------------------------------------------\r\n"
         "{C+}\r\n{B+}\r\nParams\r\nEMPRESA C 30 0\r\n{B-}\r\n{D+}\r\n\r\n{D-}\r\n"
         "{C+}\r\n{B+}\r\nClientes\r\nCLAVE C K 0\r\nNOMBRE C 20 0\r\nNOTAS M 10 0\r\n{B-}\r\n"
         "{D+}\r\n00001,Mostrador\r\n00002,Contado\r\n{D-}\r\n"
         "{C+}\r\n{B+}\r\nMovs\r\nFOLIO C Z 0\r\nFECHA D 8 0\r\nMONTO N 10 2\r\n{B-}\r\n";
}

// The rows the test dictionary seeds Clientes with, as Rows shows them.
inline const std::vector<std::string> kSeeded = {"00001|Mostrador|", "00002|Contado|"};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A home with the folders "Datos" and "Drivers" (the dictionary in it), set in fresh settings with
// the data source of the data folder.
class Home {
 public:
  Home() {
    ResetAppData();
    RegisterStandIns();
    Stand() = StandIns();
    std::filesystem::create_directory(folder.path() / "Datos");
    std::filesystem::create_directory(folder.path() / "Drivers");
    WriteFile(Drivers() + "Instalar.Velko", DictionaryText());
    VAppData& settings = AppData();
    settings.AddData("DIR_Datos", xbase::Value::Text(Data()));
    settings.AddData("DIR_Drivers", xbase::Value::Text(Drivers()));
    settings.Set("oDataSource", xbase::Value::FromObject(std::make_shared<TCdxDataSource>(Data())));
  }
  ~Home() { ResetAppData(); }
  std::string Data() const { return (folder.path() / "Datos").string() + "/"; }
  std::string Drivers() const { return (folder.path() / "Drivers").string() + "/"; }

  testing_support::TempFolder folder;
};

// Every text a box shows, joined by new lines (its line breaks as "\n").
inline std::string BoxText(QWidget* box) {
  std::string text;
  for (auto* label : box->findChildren<QLabel*>()) {
    QString shown = label->text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    if (!shown.isEmpty()) text += (text.empty() ? "" : "\n") + kit::ToCp1252(shown);
  }
  return text;
}

// Answers every box with the button of that caption when it has one, else its first choice
// ("&Aceptar"), and keeps what each said. The windows under test (they hold a log memo) are left
// alone.
class Boxes {
 public:
  explicit Boxes(QString answer = QStringLiteral("&Aceptar"))
      : driver_([this, answer](QWidget* box) {
          said.push_back(BoxText(box));
          if (testing_support::Button(box, answer) != nullptr) return testing_support::Click(box, answer);
          testing_support::Click(box, QStringLiteral("&Aceptar"));
        },
        [](QWidget* box) { return box->findChild<QPlainTextEdit*>() != nullptr; }) {}
  std::vector<std::string> said;

 private:
  testing_support::BoxDriver driver_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder with its bytes.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files[entry.path().filename()] = ReadBytes(entry.path());
  return files;
}

// The records of a table as "CLAVE|NOMBRE|memo" lines (deleted ones marked "*").
inline std::vector<std::string> Rows(const std::string& path) {
  std::unique_ptr<dbf::Table> table;
  const dbf::Status opened = dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kShared, true}, table);
  EXPECT_TRUE(opened.ok()) << opened.ToString();
  std::vector<std::string> rows;
  if (!table) return rows;
  uint32_t count = 0;
  EXPECT_TRUE(table->RecordCount(count).ok());
  for (uint32_t number = 1; number <= count; ++number) {
    std::string record;
    EXPECT_TRUE(table->ReadRecord(number, record).ok());
    std::string row = record[0] == '*' ? "*" : "";
    for (const dbf::Field& field : table->fields()) {
      if (field.type == dbf::FieldType::kMemo) {
        std::string memo;
        EXPECT_TRUE(table->ReadMemo(record, field, memo).ok());
        row += memo;
      } else {
        row += std::string(dbf::TrimmedText(field, record)) + "|";
      }
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<std::string> TagNames(const std::string& path) {
  std::unique_ptr<dbf::CdxIndex> index;
  std::vector<std::string> names;
  if (!dbf::CdxIndex::Open(os::Env::Default(), path, {}, {true, false, false}, index).ok()) return names;
  for (size_t i = 0; i < index->tag_count(); ++i) names.push_back(index->tag(i).definition().name);
  return names;
}

// A table another process holds exclusively until the object goes.
class ChildHolder {
 public:
  explicit ChildHolder(const std::string& path) {
    int ready[2], release[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    pid_ = fork();
    if (pid_ == 0) {
      std::unique_ptr<dbf::Table> table;
      const bool held = dbf::Table::Open(os::Env::Default(), path, {dbf::OpenMode::kExclusive, false}, table).ok();
      char byte = held ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(release[0], &byte, 1);
      _exit(0);
    }
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    release_ = release[1];
    close(ready[0]);
    close(ready[1]);
    close(release[0]);
  }
  ~ChildHolder() {
    char byte = 'x';
    (void)!write(release_, &byte, 1);
    close(release_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = 0;
  int release_ = -1;
};

// Puts the files of a snapshot back as the only files of the folder.
inline void Restore(const std::string& folder, const std::map<std::string, std::string>& files) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
  for (const auto& [name, bytes] : files) WriteFile(folder + name, bytes);
}

// Runs `work` in a child killed at each of its cut points (testing_support::CutPoints of the steps
// it takes, recorded once here), each time from the files `start` of `folder`, and after each kill
// calls `after_kill` in the test (which checks what the kill left and may run the work again to
// its end); then lets a child run it whole. Answers the number of steps after which the child
// finished (`work` true), 0 when it did not.
inline int KillAtEveryStep(const std::string& folder, const std::map<std::string, std::string>& start,
                           const std::function<bool(os::Env* env)>& work, const std::function<void()>& after_kill) {
  Restore(folder, start);
  const std::vector<testing_support::FileStep> steps = testing_support::RecordSteps([&](os::Env* env) { work(env); });
  for (const int kill_at : testing_support::CutPoints(steps)) {
    SCOPED_TRACE(kill_at);
    Restore(folder, start);
    const int code = testing_support::RunInChild([&] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      return work(&env) ? 0 : 1;
    });
    EXPECT_EQ(code, -SIGKILL);
    if (code != -SIGKILL) return 0;
    after_kill();
    if (::testing::Test::HasFatalFailure()) return 0;
  }
  Restore(folder, start);
  const int code = testing_support::RunInChild([&] {
    testing_support::KillingEnv env(os::Env::Default(), int(steps.size()) + 1);
    return work(&env) ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  return code == 0 ? int(steps.size()) : 0;
}

}  // namespace admin_testing
