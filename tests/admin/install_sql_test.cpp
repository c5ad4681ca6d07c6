/*
 * Tests the installation and the import on the SQL back end against a test database server shared
 * by the program, with each test given an account and a database of its own. The fixture selects
 * the SQL back end in AppData and installs an open TSqlDataSource as oDataSource. It then either
 * drives the VDBFInstall window (mode 1 installs, mode 3 imports) or calls ImportSqlTables
 * directly, and checks the server through information_schema and plain queries. PrepareImport
 * builds a DBF source folder and changes the server so that exactly two rows are refused. The
 * recovery tests kill children, kill server connections, or lose a COMMIT's answer through a relay
 * socket, and each requires every row to be stored once.
 */
#include "admin/install_sql.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "admin/vdbfinstall.h"
#include "admin_test_support.h"
#include "platform/dbf/table.h"
#include "platform/os/codepage.h"
#include "screen/controls/tcheckbox.h"
#include "screen/data/tsqldatasource.h"
#include "sql_movements.h"
#include "support/killing_env.h"
#include "support/mariadb_server.h"
#include "support/qt_application.h"

namespace {

// The DBF installation without a log.
admin::InstallHooks QuietHooks() {
  // Both the log and the event processing are replaced by empty functions, so installing a source
  // folder writes nothing and runs no events.
  admin::InstallHooks hooks;
  hooks.log = [](std::string_view) {};
  hooks.process_events = [] {};
  return hooks;
}

using admin_testing::Boxes;
using SqlRows = std::vector<std::vector<std::string>>;
using xbase::Value;
namespace fs = std::filesystem;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Each search restarts one byte after the last match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A relay between a client and the test server's Unix socket, on a socket of its own, that loses
// the answer to the first COMMIT: it passes the COMMIT on, waits for the server's answer, and
// closes both connections without passing it back, as a network that fails at that moment does.
class CommitAnswerLost {
 public:
  // Binds and listens on its own socket path, then accepts on a thread until it is destroyed. A
  // path that already exists makes bind fail, which the EXPECT reports.
  CommitAnswerLost(std::string path, std::string server) : path_(std::move(path)), server_(std::move(server)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path_);
    EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path_;
    EXPECT_EQ(listen(listener_, 8), 0);
    accepting_ = std::thread([this] { Accept(); });
  }
  ~CommitAnswerLost() {
    // stop_ is set before the join so that the accept loop notices it and joins every relay before
    // the listener is closed.
    stop_ = true;
    accepting_.join();
    close(listener_);
  }
  const std::string& path() const { return path_; }
  int answers_lost() const { return answers_lost_; }

 private:
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy copies at most one byte less than sun_path holds, and the zeroed address keeps that
    // last byte as the terminator. A longer path is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
  }
  void Accept() {
    std::vector<std::thread> relays;
    while (!stop_) {
      pollfd listening{listener_, POLLIN, 0};
      // The 50 ms poll timeout lets the loop see stop_ even when no connection arrives.
      if (poll(&listening, 1, 50) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // Each client gets a relay thread of its own, and all of them are joined when accepting
      // ends.
      if (client >= 0) relays.emplace_back([this, client] { Relay(client); });
    }
    for (std::thread& relay : relays) relay.join();
  }
  static bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
      // write may take fewer bytes than asked, so the loop continues from where it stopped. A zero
      // or an error ends the relay.
      const ssize_t written = write(fd, data, size_t(size));
      if (written <= 0) return false;
      data += written;
      size -= written;
    }
    return true;
  }
  void Relay(int client) {
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(server_);
    // A failed connect leaves open false, so the relay only closes both ends.
    bool open = connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Whether the client's bytes hold a COMMIT: packets of 3 bytes of length and a sequence number,
    // the COMMIT's being COM_QUERY (3) and the text (the client sends the packets that need no
    // answer, statements closed, in the same write).
    auto has_commit = [](const char* bytes, ssize_t size) {
      for (ssize_t at = 0; at + 4 <= size;) {
        // The 3-byte length is little-endian. For a COMMIT the length is 7 (the command byte plus
        // six letters), bytes[at + 4] is 3, and the six letters follow. at then moves by 4 +
        // length to the next packet.
        const ssize_t length = ssize_t(uint8_t(bytes[at])) | ssize_t(uint8_t(bytes[at + 1])) << 8 |
                               ssize_t(uint8_t(bytes[at + 2])) << 16;
        if (length >= 7 && at + 4 + length <= size && bytes[at + 4] == 3 &&
            std::string_view(bytes + at + 5, 6) == "COMMIT") {
          return true;
        }
        at += 4 + length;
      }
      return false;
    };
    char buffer[65536];
    while (open && !stop_) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(ends, 2, 50) <= 0) continue;
      for (int from = 0; open && from < 2; ++from) {
        if ((ends[from].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t got = read(ends[from].fd, buffer, sizeof buffer);
        // Bytes read from one end are written to the other. A read of zero (the peer closed) or an
        // error ends the relay.
        open = got > 0 && WriteAll(ends[1 - from].fd, buffer, got);
        // answers_lost_ is shared by every relay, so only the first COMMIT of the whole relay is
        // caught. The COMMIT has already been passed on, so the server commits it. Its answer is
        // then read and dropped, and both connections close, leaving the client without an answer.
        if (open && from == 0 && has_commit(buffer, got) && answers_lost_ == 0) {
          pollfd answer{server, POLLIN, 0};
          EXPECT_EQ(poll(&answer, 1, 30000), 1) << "the server did not answer the COMMIT";
          (void)!read(server, buffer, sizeof buffer);
          ++answers_lost_;
          open = false;
        }
      }
    }
    close(server);
    close(client);
  }

  std::string path_;
  std::string server_;
  int listener_ = -1;
  // Both flags are atomic because the accept thread and the relay threads read them while the test
  // thread writes stop_ or reads answers_lost_.
  std::atomic<bool> stop_{false};
  std::atomic<int> answers_lost_{0};
  std::thread accepting_;
};

// The installation window on the back end "MySQL", over a database of its own on the test
// program's server, with the product's dictionary.
class SqlInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &testing_support::MariaDbServer::Shared();
    ASSERT_TRUE(server_->ok()) << server_->problem();
    account_ = server_->NewAccount();
    // Each test copies the product's dictionary into the drivers folder, so every test runs
    // against the same table definitions.
    admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko",
                             admin_testing::ReadBytes(FONDO_SOURCE_DIR "/share/Instalar.Velko"));
    AppData().Set("RDD", Value::Text("MySQL"));
    source_ = std::make_shared<TSqlDataSource>();
    // The data source is opened on this test's own database. AppData's RDD and oDataSource are
    // what point the window at the server.
    ASSERT_TRUE(source_->sql().Open({server_->socket(), 0, account_.database, account_.user, account_.password}));
    AppData().Set("oDataSource", Value::FromObject(source_));
  }

  // Runs the window of the mode with its action clicked; `drop` ticks "Eliminar Tablas Existentes".
  std::shared_ptr<VDBFInstall> Run(int mode, bool drop = false, const std::string& folder = "",
                                   const std::string& screenshot = "") {
    auto window = VDBFInstall::Make(mode);
    window->New();
    if (!folder.empty()) window->SetFolder(kit::FromCp1252(folder));
    // oZap is the "drop existing tables" box for these modes.
    window->oZap->SetChecked(drop);
    QTimer::singleShot(0, [window, screenshot] {
      window->Button1Click();
      if (!screenshot.empty()) {
        fs::create_directories(FONDO_BINARY_DIR "/screenshots");
        // The screenshot is taken after the action has run and before the window closes, so it
        // shows the finished log.
        EXPECT_TRUE(window->widget()->grab().toImage().save(QString::fromStdString(screenshot)));
      }
      window->Close(true);
    });
    window->ShowModal();
    return window;
  }
  SqlRows Select(const std::string& sql) const { return server_->Rows(sql, account_.database); }

  // The source folder of an import: the product's tables made by the DBF installation, with 1,000
  // movements (20 deleted), three concepts and an option row. On the installed server, Concepto
  // takes shorter descriptions (one of the three is refused) and MultOpcs is gone.
  void PrepareImport(const std::string& source, sql_testing::MovementRows& movements) {
    fs::create_directories(source);
    // dictionary_ is reset and read again, so RowCounts walks the tables of the dictionary used
    // for this import.
    dictionary_ = {};
    ASSERT_NO_FATAL_FAILURE(ReadProductDictionary(dictionary_));
    // An empty declarations array is passed, and the tables are created in the source folder.
    ASSERT_TRUE(
        admin::InstallTables(dictionary_, source, Value::NewArray(), os::Env::Default(), QuietHooks()).complete());
    std::unique_ptr<dbf::Table> concepts;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), source + "Concepto.dbf", {dbf::OpenMode::kExclusive, false},
                                 concepts)
                    .ok());
    // The server's DESCRIP is narrowed to 6 characters below. "Corto" (5) and "Otro" (4) fit,
    // while "Demasiado largo" (15) is record 2, whose refusal the import log expects.
    for (const char* description : {"Corto", "Demasiado largo", "Otro"}) {
      std::string record = dbf::BlankRecord(concepts->header());
      dbf::PutFieldBytes(*concepts->FindField("DESCRIP"), record, description);
      uint32_t number = 0;
      ASSERT_TRUE(concepts->AppendRecord(record, number).ok());
    }
    std::unique_ptr<dbf::Table> options;
    ASSERT_TRUE(dbf::Table::Open(os::Env::Default(), source + "MultOpcs.dbf", {dbf::OpenMode::kExclusive, false},
                                 options)
                    .ok());
    uint32_t number = 0;
    // One blank row goes into MultOpcs, which the server loses below, and it gives the second
    // refused statement.
    ASSERT_TRUE(options->AppendRecord(dbf::BlankRecord(options->header()), number).ok());
    movements = sql_testing::WriteMovements(source + "FondFMov.dbf", 1000);
    // Of the 1,000 movements written, the 20 deleted ones are not expected, which leaves 980.
    ASSERT_EQ(movements.expected.size(), 980u);
    std::string output;
    // The server's tables are changed after the installation so that the import meets a narrower
    // column and a missing table.
    ASSERT_TRUE(server_->Query("ALTER TABLE Concepto MODIFY DESCRIP CHAR(6) DEFAULT ''; DROP TABLE MultOpcs;", output,
                               account_.database))
        << output;
  }
  void ReadProductDictionary(admin::Dictionary& dictionary) {
    int bad_line = 0;
    ASSERT_EQ(admin::ReadDictionary(*os::Env::Default(), home_.Drivers() + "Instalar.Velko", {}, dictionary, bad_line),
              admin::DictionaryRead::kOk);
  }
  // The number of rows of every table of the dictionary the server has.
  std::vector<std::string> RowCounts() const {
    std::vector<std::string> counts;
    for (const admin::DictionaryTable& table : dictionary_.tables) {
      // MultOpcs is skipped because PrepareImport drops it from the server.
      if (table.name == "MultOpcs") continue;
      // Each count is the first cell of the first row, read as text.
      counts.push_back(table.name + " " + Select("SELECT COUNT(*) FROM " + kit::QuoteSqlName(table.name))[0][0]);
    }
    return counts;
  }
  std::string Log(const VDBFInstall& window) const { return kit::ToCp1252(window.LogText()); }

  testing_support::QtApplication app_;
  admin_testing::Home home_;
  testing_support::MariaDbServer* server_ = nullptr;
  testing_support::MariaDbServer::Account account_;
  std::shared_ptr<TSqlDataSource> source_;
  admin::Dictionary dictionary_;
};

TEST_F(SqlInstallTest, InstallsAgainKeepsAndDropsWithTheTick) {
  {
    Boxes boxes;
    auto window = Run(1, false, "", FONDO_BINARY_DIR "/screenshots/vdbfinstall_sql.png");
    EXPECT_EQ(boxes.said.back(), "Instalaci\xF3n Finalizada");
    const std::string log = Log(*window);
    // On a first run every table is created, and the log never says that a table already exists.
    EXPECT_NE(log.find("\nTabla: FondFMov.\nCreando...\n Listo."), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "ya existe"), 0u);
  }
  EXPECT_EQ(Select("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() ORDER BY 1"),
            (SqlRows{{"Concepto"}, {"FondFijo"}, {"FondFMov"}, {"MultOpcs"}, {"Params"}}));
  EXPECT_EQ(Select("SELECT column_name, column_type, is_nullable, column_default FROM information_schema.columns "
                   "WHERE table_schema = DATABASE() AND table_name = 'FondFMov' ORDER BY ordinal_position"),
            (SqlRows{{"CAJA", "char(2)", "YES", "''"},
                  {"ALMACEN", "char(2)", "YES", "''"},
                  {"FECHA", "datetime", "YES", "NULL"},
                  {"HORA", "char(8)", "YES", "''"},
                  {"NUMEROMOV", "decimal(6,0)", "NO", "0"},
                  {"MONTO", "decimal(12,2)", "NO", "0.00"},
                  {"MOVTO", "char(1)", "YES", "''"},
                  {"CONCEPTO", "char(2)", "YES", "''"},
                  {"COMPROBANT", "char(50)", "YES", "''"},
                  {"BNEFICIARI", "char(50)", "YES", "''"},
                  {"COMENTARIO", "text", "YES", "''"},
                  {"SALDO", "decimal(15,2)", "NO", "0.00"},
                  {"STATUS", "char(1)", "YES", "''"},
                  {"VERIFICADO", "bit(1)", "YES", "b'0'"}}));
  // The installation seeds Params with one row.
  EXPECT_EQ(Select("SELECT COUNT(*) FROM Params"), (SqlRows{{"1"}}));
  // No index on the server.
  EXPECT_EQ(Select("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE()"),
            (SqlRows{{"0"}}));

  {
    Boxes boxes;
    auto window = Run(1);
    // Run again without the tick, all five CREATE statements are refused because the tables exist,
    // yet the seed rows are still inserted: Params goes from 1 row to 2.
    EXPECT_EQ(boxes.said.back(), "Instalaci\xF3n Finalizada\nSentencias rechazadas: 5");
    const std::string log = Log(*window);
    EXPECT_EQ(Occurrences(log, "\n ya existe.\nCreando...\n  Rechazado: "), 5u) << log;
    EXPECT_NE(log.find("\n  Rechazado: Params: 1050: "), std::string::npos) << log;
  }
  EXPECT_EQ(Select("SELECT COUNT(*) FROM Params"), (SqlRows{{"2"}}));
  std::string output;
  // This row, added by hand, must be gone after the run that drops the tables.
  ASSERT_TRUE(server_->Query("INSERT INTO FondFMov (CAJA) VALUES ('99')", output, account_.database)) << output;

  {
    Boxes boxes;
    auto window = Run(1, true);
    EXPECT_EQ(boxes.said.back(), "Instalaci\xF3n Finalizada");
    // With the tick, all five tables are dropped and created again, leaving Params with its single
    // seed row and FondFMov empty.
    EXPECT_EQ(Occurrences(Log(*window), "\n Eliminando...\nCreando...\n Listo."), 5u);
  }
  EXPECT_EQ(Select("SELECT COUNT(*) FROM Params"), (SqlRows{{"1"}}));
  EXPECT_EQ(Select("SELECT COUNT(*) FROM FondFMov"), (SqlRows{{"0"}}));
}

TEST_F(SqlInstallTest, SeedValuesAreTypedByTheirTextAndBadNamesRefused) {
  // FOLIO's width Z is taken from nFolioDigs, which is why the column must come out as char(8).
  AppData().AddData("nFolioDigs", Value::Integer(8));
  admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko",
                           "Prueba de tipos -------------------------------------------------------------\r\n"
                           "{C+}\r\n{B+}\r\nTipos\r\nTEXTO C 10 0\r\nIMPORTE N 10 2\r\nACTIVO L 1 0\r\nFOLIO C Z 0\r\n"
                           "{B-}\r\n{D+}\r\n100.50,100,T,Z\r\nabc,,F\r\n{D-}\r\n");
  {
    Boxes boxes;
    Run(1);
    EXPECT_EQ(boxes.said.back(), "Instalaci\xF3n Finalizada");
  }
  EXPECT_EQ(Select("SELECT column_type FROM information_schema.columns WHERE table_schema = DATABASE() "
                   "AND column_name = 'FOLIO'"),
            (SqlRows{{"char(8)"}}));
  // 100.50 went as a number (into text as "100.5"), 100 as text, T as the bit 1; a run of commas
  // is one separator.
  EXPECT_EQ(Select("SELECT TEXTO, IMPORTE, ACTIVO + 0, FOLIO FROM Tipos ORDER BY TEXTO"),
            (SqlRows{{"100.5", "100.00", "1", "Z"}, {"abc", "0.00", "0", ""}}));

  // The second dictionary has a good table and a table whose name is refused.
  admin_testing::WriteFile(home_.Drivers() + "Instalar.Velko",
                           "Nombre malo -----------------------------------------------------------------\r\n"
                           "{C+}\r\n{B+}\r\nBuena\r\nA C 1 0\r\n{B-}\r\n{C+}\r\n{B+}\r\nMala-Tabla\r\nA C 1 0\r\n{B-}\r\n");
  Boxes boxes;
  Run(1);
  // The second box names the bad table. Buena is missing as well, so the names are checked before
  // any statement runs.
  ASSERT_EQ(boxes.said.size(), 2u);
  EXPECT_NE(boxes.said[1].find("Mala-Tabla"), std::string::npos) << boxes.said[1];
  EXPECT_TRUE(Select("SELECT 1 FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name = "
                     "'Buena'")
                  .empty());
}

TEST_F(SqlInstallTest, ImportsAFolderRowForRow) {
  {
    Boxes boxes;
    Run(1);
  }
  const std::string source = home_.folder.path().string() + "/Origen/";
  sql_testing::MovementRows movements;
  ASSERT_NO_FATAL_FAILURE(PrepareImport(source, movements));

  Boxes boxes;
  auto window = Run(3, false, source);
  // Two statements are refused: Concepto's record 2 and MultOpcs' record 1.
  EXPECT_EQ(boxes.said.back(), "Importaci\xF3n de Datos Finalizada.\nSentencias rechazadas: 2");
  const std::string log = Log(*window);
  // rfind with position 0 matches only at the start, so the log must begin with this text.
  EXPECT_EQ(log.rfind("\nPreparando Informaci\xF3n... \nTabla: Params.\n  Anexando Informaci\xF3n....", 0), 0u) << log;
  EXPECT_NE(log.find("\n  Rechazado: Concepto, registro 2: 1406: "), std::string::npos) << log;
  EXPECT_NE(log.find("\nTabla: MultOpcs.\n no existe la tabla.MultOpcs\n  Anexando Informaci\xF3n....\n  Rechazado: "
                     "MultOpcs, registro 1: 1146: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\n  Registros eliminados no importados: 20\n Anexo Finalizado."), std::string::npos) << log;
  const std::string end = "\n Proceso finalizado. ";
  // std::min keeps substr valid when the log is shorter than the ending it is compared with.
  EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end);

  EXPECT_EQ(Select(sql_testing::kMovementQuery), movements.expected);
  EXPECT_EQ(Select("SELECT DESCRIP FROM Concepto ORDER BY DESCRIP"), (SqlRows{{"Corto"}, {"Otro"}}));
  // Params holds the installation's seed row plus the source's row.
  EXPECT_EQ(Select("SELECT COUNT(*) FROM Params"), (SqlRows{{"2"}}));
}

// An import killed part-way (inside a table, between two tables) stores nothing; run again, it
// leaves the rows the server held before (the installation's seed rows) and the source's rows,
// each once.
TEST_F(SqlInstallTest, AnImportKilledPartWayAndRunAgainStoresEveryRowOnce) {
  struct Case {
    const char* what;
    const char* after;  // the table whose rows were sent
    const char* line;   // the log line at which the import is killed
  };
  const Case cases[] = {{"inside a table", "Concepto", "\r\n  Rechazado: Concepto"},
                        {"between two tables", "FondFMov", "\r\n Anexo Finalizado."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's index, &c - cases, gives each case its own source folder, and a new account gives
    // each case a fresh database.
    const std::string source = home_.folder.path().string() + "/Origen" + std::to_string(&c - cases) + "/";
    account_ = server_->NewAccount();
    source_ = std::make_shared<TSqlDataSource>();
    const kit::SqlConnection connection{server_->socket(), 0, account_.database, account_.user, account_.password};
    ASSERT_TRUE(source_->sql().Open(connection));
    AppData().Set("oDataSource", Value::FromObject(source_));
    {
      Boxes boxes;
      Run(1);
    }
    sql_testing::MovementRows movements;
    ASSERT_NO_FATAL_FAILURE(PrepareImport(source, movements));
    const std::vector<std::string> installed = RowCounts();

    // The child opens its own connection and imports. Its log hook starts watching once the chosen
    // table is announced, and kills the child at the first line after that which starts with the
    // chosen text.
    const int result = testing_support::RunInChild([&] {
      kit::XSqlDataSource sql;
      if (!sql.Open(connection)) return 2;
      bool reached = false;
      admin::SqlRunHooks hooks;
      hooks.log = [&](std::string_view text) {
        if (text == "\r\nTabla: " + std::string(c.after) + ".") reached = true;
        if (reached && text.starts_with(c.line)) kill(getpid(), SIGKILL);
      };
      admin::ImportSqlTables(dictionary_, source, sql, os::Env::Default(), hooks);
      return 0;
    });
    ASSERT_EQ(result, -SIGKILL);
    // Nothing the killed run sent may remain, so every table keeps its installed row count.
    EXPECT_EQ(RowCounts(), installed) << "the import cut short stored rows";

    Boxes boxes;
    Run(3, false, source);
    // Run again, the import must give the same result as an import that was never cut.
    EXPECT_EQ(boxes.said.back(), "Importaci\xF3n de Datos Finalizada.\nSentencias rechazadas: 2");
    EXPECT_EQ(Select(sql_testing::kMovementQuery), movements.expected);
    EXPECT_EQ(Select("SELECT DESCRIP FROM Concepto ORDER BY DESCRIP"), (SqlRows{{"Corto"}, {"Otro"}}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Params"), (SqlRows{{"2"}}));
  }
}

// The COMMIT reaches the server and its answer is lost with the connection: the run starting over
// finds its own mark and stores nothing again, and says the data were imported already.
TEST_F(SqlInstallTest, AnImportWhoseCommitAnswerIsLostStoresEveryRowOnce) {
  {
    Boxes boxes;
    Run(1);
  }
  const std::string source = home_.folder.path().string() + "/Origen/";
  sql_testing::MovementRows movements;
  ASSERT_NO_FATAL_FAILURE(PrepareImport(source, movements));
  // The relay socket sits in the test's home folder, and the connection below goes through it
  // instead of straight to the server.
  CommitAnswerLost relay(home_.folder.path().string() + "/relay.sock", server_->socket());
  kit::XSqlDataSource sql;
  ASSERT_TRUE(sql.Open({relay.path(), 0, account_.database, account_.user, account_.password}));
  std::string log;
  admin::SqlRunHooks hooks;
  hooks.log = [&](std::string_view text) { log += text; };
  const admin::SqlRunOutcome outcome = admin::ImportSqlTables(dictionary_, source, sql, os::Env::Default(), hooks);
  EXPECT_EQ(relay.answers_lost(), 1);
  // After the connection is lost, the run starts over and finds the mark of its own committed run,
  // so it stores nothing again and the outcome is not marked undone.
  EXPECT_TRUE(outcome.already_imported);
  EXPECT_FALSE(outcome.undone);
  // The literal is split after \xED because "a" is a hex digit and would otherwise join the
  // escape.
  EXPECT_NE(log.find("\r\n Los datos de esta carpeta ya se hab\xED" "an importado: no se guard\xF3 nada."), std::string::npos)
      << log;
  EXPECT_EQ(Select("SELECT COUNT(*) FROM FondFMov"), (SqlRows{{"980"}}));
  EXPECT_EQ(Select(sql_testing::kMovementQuery), movements.expected);
  EXPECT_EQ(Select("SELECT DESCRIP FROM Concepto ORDER BY DESCRIP"), (SqlRows{{"Corto"}, {"Otro"}}));
  // The import's mark records the source folder and 983 records: 980 movements, 2 concepts and 1
  // Params row.
  EXPECT_EQ(Select("SELECT Origen, Registros FROM Importaciones"), (SqlRows{{source, "983"}}));
}

// A program killed after the import's COMMIT, before its message: the user's next run stores
// nothing twice and the window says the data were imported already.
TEST_F(SqlInstallTest, AnImportRunAgainAfterAKillAfterItsCommitStoresNothingTwice) {
  {
    Boxes boxes;
    Run(1);
  }
  const std::string source = home_.folder.path().string() + "/Origen/";
  sql_testing::MovementRows movements;
  ASSERT_NO_FATAL_FAILURE(PrepareImport(source, movements));
  const kit::SqlConnection connection{server_->socket(), 0, account_.database, account_.user, account_.password};
  ASSERT_EQ(testing_support::RunInChild([&] {
              kit::XSqlDataSource sql;
              if (!sql.Open(connection)) return 2;
              admin::SqlRunHooks hooks;
              hooks.log = [](std::string_view) {};
              const admin::SqlRunOutcome outcome = admin::ImportSqlTables(dictionary_, source, sql, os::Env::Default(), hooks);
              // stored > 0 means the COMMIT went through. The child kills itself before returning,
              // so no message is ever shown. A child that stored nothing returns 3 and fails the
              // expectation.
              if (outcome.stored > 0) kill(getpid(), SIGKILL);
              return 3;
            }),
            -SIGKILL);
  EXPECT_EQ(Select("SELECT COUNT(*) FROM FondFMov"), (SqlRows{{"980"}}));

  Boxes boxes;
  auto window = Run(3, false, source);
  // The next run finds the folder already imported and says that no record was stored.
  EXPECT_EQ(boxes.said.back(),
            "Importaci\xF3n de Datos no Realizada.\nLos datos de esta carpeta ya se hab\xED" "an importado: no se "
            "guard\xF3 ning\xFAn registro.");
  EXPECT_EQ(Select(sql_testing::kMovementQuery), movements.expected);
  EXPECT_EQ(Select("SELECT DESCRIP FROM Concepto ORDER BY DESCRIP"), (SqlRows{{"Corto"}, {"Otro"}}));
  EXPECT_EQ(Select("SELECT COUNT(*) FROM Params"), (SqlRows{{"2"}}));
}

// The server undoing the run's transaction part-way (its connection killed) makes the import start
// over once, on a new connection: every row is stored once. Undone again, nothing is stored and
// the outcome says so.
TEST_F(SqlInstallTest, AnImportTheServerUndoesStartsOverOnce) {
  {
    Boxes boxes;
    Run(1);
  }
  const std::string source = home_.folder.path().string() + "/Origen/";
  sql_testing::MovementRows movements;
  ASSERT_NO_FATAL_FAILURE(PrepareImport(source, movements));
  const std::vector<std::string> installed = RowCounts();
  // 2 comes first: the run and its one restart are both undone, so nothing is stored, which keeps
  // the database at its installed counts for the next pass. With 1, the restart completes.
  for (int kills : {2, 1}) {
    SCOPED_TRACE(std::to_string(kills) + " connections killed");
    kit::XSqlDataSource sql;
    ASSERT_TRUE(sql.Open({server_->socket(), 0, account_.database, account_.user, account_.password}));
    std::string log;
    int killed = 0;
    admin::SqlRunHooks hooks;
    hooks.log = [&](std::string_view text) {
      log += text;
      // Only the log line of the refused Concepto row acts, and at most kills times. The query
      // builds a KILL statement for each connection of this test's account, and the second query
      // runs them.
      if (!text.starts_with("\r\n  Rechazado: Concepto") || killed == kills) return;
      ++killed;
      std::string output;
      ASSERT_TRUE(server_->Query("SELECT CONCAT('KILL ', id, ';') FROM information_schema.processlist WHERE user = '" +
                                     account_.user + "'",
                                 output));
      ASSERT_TRUE(server_->Query(output, output)) << output;
    };
    const admin::SqlRunOutcome outcome = admin::ImportSqlTables(dictionary_, source, sql, os::Env::Default(), hooks);
    // In both passes exactly one restart is logged.
    EXPECT_EQ(Occurrences(log, "); se repite desde el principio."), 1u) << log;
    EXPECT_EQ(outcome.undone, kills == 2);
    if (kills == 2) {
      EXPECT_NE(log.find("\r\n Importaci\xF3n deshecha por el servidor: "), std::string::npos) << log;
      EXPECT_EQ(RowCounts(), installed);
      continue;
    }
    // 980 movements, 2 concepts and 1 Params row are stored on the one successful pass.
    EXPECT_EQ(outcome.stored, 980 + 2 + 1);
    EXPECT_EQ(Select(sql_testing::kMovementQuery), movements.expected);
    EXPECT_EQ(Select("SELECT DESCRIP FROM Concepto ORDER BY DESCRIP"), (SqlRows{{"Corto"}, {"Otro"}}));
  }
}

TEST(SqlInstallTextTest, StatementsAndSeedValues) {
  admin::DictionaryTable table;
  table.name = "Messages";
  for (const auto& [name, type, width, decimals] :
       std::vector<std::tuple<const char*, dbf::FieldType, uint32_t, uint32_t>>{
           {"From", dbf::FieldType::kCharacter, 20, 0},
           {"Date", dbf::FieldType::kDate, 8, 0},
           {"Amount", dbf::FieldType::kNumeric, 12, 2},
           {"Done", dbf::FieldType::kLogical, 1, 0},
           {"Text", dbf::FieldType::kMemo, 10, 0}}) {
    admin::DictionaryField field;
    field.spec = {name, type, width, decimals};
    table.fields.push_back(field);
  }
  // A date becomes DATETIME with no default. A numeric field is NOT NULL DEFAULT 0, a logical
  // field is BIT DEFAULT 0, and character and memo fields default to ''.
  EXPECT_EQ(admin::SqlCreateStatement(table),
            "CREATE TABLE `Messages` ( `From` CHAR(20) DEFAULT '', `Date` DATETIME, `Amount` NUMERIC(12,2) NOT NULL "
            "DEFAULT 0, `Done` BIT DEFAULT 0, `Text` TEXT DEFAULT '' ); ");
  // The values are left as placeholders, so they are bound rather than written into the SQL text.
  EXPECT_EQ(admin::SqlInsertStatement("Messages", {"From", "Date"}),
            "INSERT INTO `Messages` (`From`, `Date`) VALUES (?, ?)");
  // Six values come out. The empty field after 100.50 and the trailing comma add none. 100.50
  // becomes a double, 100 stays text, T and F become 1 and 0, and "it's" keeps its apostrophe.
  const QVariantList values = admin::SeedValues("100.50,,100,T,F,it's,Z,");
  ASSERT_EQ(values.size(), 6);
  EXPECT_EQ(values[0].typeId(), QMetaType::Double);
  EXPECT_EQ(values[1], QVariant(QStringLiteral("100")));
  EXPECT_EQ(values[2], QVariant(1));
  EXPECT_EQ(values[3], QVariant(0));
  EXPECT_EQ(values[4], QVariant(QStringLiteral("it's")));
  EXPECT_EQ(values[5], QVariant(QStringLiteral("Z")));
  // An empty seed line gives no values.
  EXPECT_TRUE(admin::SeedValues("").isEmpty());
  // No suffix is added when nothing was refused, matching the finish boxes that carry no refusal
  // count.
  EXPECT_EQ(admin::RefusedSuffix(0), "");
}

}  // namespace
