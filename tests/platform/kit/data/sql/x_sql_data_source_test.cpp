/*
 * Runs XSqlDataSource and XSqlRowWriter against a MariaDB server shared by the test run, with each
 * test on a fresh account and database from NewAccount. The fixture opens the source in SetUp.
 * Select reads results through the server's own client rather than through the source.
 * KillConnection ends the source's connection from the server's side. The tests check four things:
 * bound values and quoted names reach the server unchanged; refused statements are listed without
 * undoing the other statements of their transaction; a refused login keeps passwords out of its
 * messages; and the row writer reports refused rows and sends again the rows lost with the
 * connection.
 */
#include "platform/kit/data/sql/x_sql_data_source.h"

#include <string>
#include <vector>

#include <QDateTime>

#include <gtest/gtest.h>

#include "platform/kit/data/sql/x_sql_row_writer.h"
#include "support/mariadb_server.h"
#include "support/qt_application.h"

namespace {

using ServerRows = std::vector<std::vector<std::string>>;

class SqlDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT stops SetUp, and googletest then skips the test body.
    server_ = &testing_support::MariaDbServer::Shared();
    ASSERT_TRUE(server_->ok()) << server_->problem();
    account_ = server_->NewAccount();
    ASSERT_TRUE(source_.Open(Settings())) << source_.last_error().Line();
  }
  // These are the connection settings of the fresh account; the login test copies them and changes
  // only the password.
  kit::SqlConnection Settings() const {
    return {server_->socket(), 0, account_.database, account_.user, account_.password};
  }
  // Rows come through the server's client, so they show what was stored, independent of what the
  // source would read back.
  ServerRows Select(const std::string& sql) const { return server_->Rows(sql, account_.database); }
  // Ends this source's connection from the server's side, as a lost connection would.
  void KillConnection() {
    // The first query builds one KILL statement for each connection of this account, all joined
    // into one text. The second query runs that text, reusing output for its own result.
    std::string output;
    ASSERT_TRUE(server_->Query("SELECT CONCAT('KILL ', id, ';') FROM information_schema.processlist WHERE user = '" +
                                   account_.user + "'",
                               output));
    ASSERT_FALSE(output.empty());
    ASSERT_TRUE(server_->Query(output, output)) << output;
  }

  // Members are built in declaration order, so the Qt application exists before source_ and is
  // destroyed after it.
  testing_support::QtApplication app_;
  testing_support::MariaDbServer* server_ = nullptr;
  testing_support::MariaDbServer::Account account_;
  kit::XSqlDataSource source_;
};

TEST_F(SqlDataSourceTest, ValuesTravelAsParametersAndNamesQuoted) {
  // Names that are words of the language, and one holding a backtick.
  ASSERT_TRUE(source_.Execute("CREATE TABLE " + kit::QuoteSqlName("Messages") + " (" + kit::QuoteSqlName("From") +
                              " CHAR(60), " + kit::QuoteSqlName("Date") + " DATETIME, " + kit::QuoteSqlName("odd`name") +
                              " NUMERIC(12,2))"))
      << source_.last_error().Line();
  // File reports whether a table exists. A name shaped like a statement fragment finds nothing
  // rather than matching every table.
  EXPECT_TRUE(source_.File("Messages"));
  EXPECT_FALSE(source_.File("Mensajes"));
  EXPECT_FALSE(source_.File("x' OR '1'='1"));

  // The statement quotes the names itself, doubling the backtick in odd`name as QuoteSqlName does,
  // and leaves all three values as placeholders.
  const std::string insert = "INSERT INTO `Messages` (`From`, `Date`, `odd``name`) VALUES (?, ?, ?)";
  const QString hostile = QStringLiteral("O'Brien'); DROP TABLE Messages; -- \u00d1and\u00fa \u20ac");
  // The values are bound to the placeholders, so the text with quotes, a semicolon and statement
  // words is stored exactly as given, and the table is still there for DelTable below.
  ASSERT_TRUE(source_.Execute(insert, {hostile, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), 1234567890.25}))
      << source_.last_error().Line();
  // A null QDateTime variant is stored as NULL, and the NUMERIC(12,2) column shows 0 as 0.00.
  ASSERT_TRUE(source_.Execute(insert, {QStringLiteral("vac\u00edo"), QVariant(QMetaType(QMetaType::QDateTime)), 0}));
  // ORDER BY 1 sorts on the first column, and the server's rows arrive as UTF-8 bytes.
  EXPECT_EQ(Select("SELECT `From`, `Date`, `odd``name` FROM `Messages` ORDER BY 1"),
            (ServerRows{{"O'Brien'); DROP TABLE Messages; -- \xC3\x91" "and\xC3\xBA \xE2\x82\xAC", "2024-02-29 00:00:00",
                   "1234567890.25"},
                  {"vac\xC3\xAD" "o", "NULL", "0.00"}}));
  // errors() gathers refusals, and statements that succeed add nothing to it.
  EXPECT_TRUE(source_.errors().empty());

  // DelTable drops the table, after which File no longer finds it.
  EXPECT_TRUE(source_.DelTable("Messages"));
  EXPECT_FALSE(source_.File("Messages"));
}

TEST_F(SqlDataSourceTest, RefusalsAreListedAndNothingIsCutOrRolledBack) {
  // amount NUMERIC(5,2) holds at most 999.99, so 12345.5 below does not fit.
  ASSERT_TRUE(source_.Execute("CREATE TABLE t (name CHAR(5), amount NUMERIC(5,2) NOT NULL DEFAULT 0)"));
  // All the inserts run in one transaction, to show that refusals inside it do not roll back the
  // rows already accepted.
  ASSERT_TRUE(source_.Begin());
  EXPECT_TRUE(source_.Execute("INSERT INTO t VALUES (?, ?)", {QStringLiteral("corto"), 1}));
  // Strict: too long a text, too large a number, a number that is no number.
  EXPECT_FALSE(source_.Execute("INSERT INTO t VALUES (?, ?)", {QStringLiteral("largo!"), 2}));
  // last_error keeps the server's number for the latest refusal.
  EXPECT_EQ(source_.last_error().number, 1406) << source_.last_error().Line();
  EXPECT_FALSE(source_.Execute("INSERT INTO t VALUES (?, ?)", {QStringLiteral("x"), 12345.5}));
  EXPECT_FALSE(source_.Execute("INSERT INTO t VALUES (?, ?)", {QStringLiteral("y"), QStringLiteral("abc")}));
  // A later insert still succeeds in the same transaction.
  EXPECT_TRUE(source_.Execute("INSERT INTO t VALUES (?, ?)", {QStringLiteral("otro"), 3}));
  ASSERT_TRUE(source_.Commit());
  // Only the two accepted rows are stored, and their amounts are shown with two decimals.
  EXPECT_EQ(Select("SELECT name, amount FROM t ORDER BY amount"), (ServerRows{{"corto", "1.00"}, {"otro", "3.00"}}));
  ASSERT_EQ(source_.errors().size(), 3u);
  // rfind with position 0 tests for a prefix: each listed error starts with the server's number, a
  // colon and a space.
  EXPECT_EQ(source_.errors()[0].rfind("1406: ", 0), 0u) << source_.errors()[0];

  // Creating t a second time is refused, and last_error carries the server's number for that
  // refusal.
  EXPECT_FALSE(source_.Execute("CREATE TABLE t (a INT)"));
  EXPECT_EQ(source_.last_error().number, 1050);
}

TEST_F(SqlDataSourceTest, RefusedConnectionSaysTheServersTextWithoutThePassword) {
  // A second source that never opens with valid settings.
  kit::XSqlDataSource other;
  kit::SqlConnection settings = Settings();
  // A wrong password, different from the account's real one.
  settings.password = "Secreto;{x}";
  EXPECT_FALSE(other.Open(settings));
  // lConnected stays false after the refused Open.
  EXPECT_FALSE(other.lConnected);
  EXPECT_EQ(other.last_error().number, 1045);
  // The server's own refusal text is kept in last_error.
  EXPECT_NE(other.last_error().text.find("Access denied"), std::string::npos) << other.last_error().text;
  // Neither the error text nor cConnect may contain the wrong password or the account's real one.
  for (const std::string& text : {other.last_error().text, other.cConnect}) {
    EXPECT_EQ(text.find("Secreto"), std::string::npos) << text;
    EXPECT_EQ(text.find(account_.password), std::string::npos) << text;
  }
  // Execute fails on a source that never connected.
  EXPECT_FALSE(other.Execute("SELECT 1"));
}

class SqlRowWriterTest : public SqlDataSourceTest {
 protected:
  void SetUp() override {
    SqlDataSourceTest::SetUp();
    // An ASSERT failure in the base SetUp returns only from that call, so this check keeps the
    // table from being created on a source that never opened.
    if (HasFatalFailure()) return;
    // n is NOT NULL and text is CHAR(4), so a five-character text is refused.
    ASSERT_TRUE(source_.Execute("CREATE TABLE r (n INT NOT NULL, text CHAR(4))"));
  }
  // Count uses only the first column, COUNT(*).
  long Count() const { return std::stol(Select("SELECT COUNT(*), COUNT(DISTINCT n) FROM r")[0][0]); }
  // When Count equals Distinct, no value of n was stored twice.
  long Distinct() const { return std::stol(Select("SELECT COUNT(DISTINCT n) FROM r")[0][0]); }
  // Row numbers handed to the refusal callback, in the order they are reported.
  std::vector<long> refused_;
};

TEST_F(SqlRowWriterTest, RefusedRowsAreReportedAndTheRestStored) {
  // A group of 1 sends one row per statement. A group of 30 sends up to 30 rows per statement, so
  // 250 rows make 8 full groups and one group of 10.
  for (const size_t group : {size_t{1}, size_t{30}}) {
    SCOPED_TRACE("rows a statement: " + std::to_string(group));
    ASSERT_TRUE(source_.Execute("DELETE FROM r"));
    refused_.clear();
    // The callback receives the number given to Add for each refused row.
    kit::XSqlRowWriter writer(
        source_, "INSERT INTO r VALUES (?, ?)", [&](long row, const kit::SqlError&) { refused_.push_back(row); }, 100);
    writer.GroupRows("(?, ?)", group);
    for (long n = 1; n <= 250; ++n) {
      // Every 70th row gets the five-character text, so rows 70, 140 and 210 of the 250 are
      // refused.
      writer.Add(n, {qlonglong(n), n % 70 == 0 ? QStringLiteral("largo") : QStringLiteral("ok")});
    }
    // Finish sends whatever is still pending.
    writer.Finish();
    EXPECT_EQ(refused_, (std::vector<long>{70, 140, 210}));
    // 250 rows less the 3 refused leaves 247 stored, whether the rows travel singly or in groups
    // of 30.
    EXPECT_EQ(writer.stored(), 247);
    EXPECT_EQ(writer.refused(), 3);
    EXPECT_EQ(Count(), 247);
    EXPECT_EQ(Distinct(), 247);
  }
}

// A batch lost with its connection, in a statement or at the commit, is sent again row by row
// once reconnected: every row is stored once.
TEST_F(SqlRowWriterTest, ABatchLostWithTheConnectionIsSentAgain) {
  struct Case {
    const char* what;
    long killed_after;  // rows added before the connection goes
    long rows;
    size_t group;
  };
  // In the second case the kill follows the last Add, so the connection is already gone when
  // Finish runs. In the third case 160 is 4 × 40, so the kill falls right after a full group.
  const Case cases[] = {{"in the middle of a batch", 150, 260, 1},
                        {"right before the last commit", 230, 230, 1},
                        {"between two groups", 160, 300, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(source_.Execute("DELETE FROM r"));
    refused_.clear();
    kit::XSqlRowWriter writer(
        source_, "INSERT INTO r VALUES (?, ?)", [&](long row, const kit::SqlError&) { refused_.push_back(row); }, 100);
    writer.GroupRows("(?, ?)", c.group);
    for (long n = 1; n <= c.rows; ++n) {
      writer.Add(n, {qlonglong(n), QStringLiteral("ok")});
      // The connection is ended right after row killed_after is handed to the writer.
      if (n == c.killed_after) KillConnection();
    }
    writer.Finish();
    // Nothing is reported as refused: rows lost with the connection are sent again, not reported.
    EXPECT_TRUE(refused_.empty());
    EXPECT_EQ(writer.stored(), c.rows);
    EXPECT_EQ(Count(), c.rows);
    // With Count and Distinct both equal to rows, every row was stored once and the resend
    // duplicated none.
    EXPECT_EQ(Distinct(), c.rows);
  }
}

TEST(SqlNamesTest, QuotingAndPlainNames) {
  // QuoteSqlName wraps a name in backticks and doubles any backtick inside it.
  EXPECT_EQ(kit::QuoteSqlName("From"), "`From`");
  EXPECT_EQ(kit::QuoteSqlName("a`b"), "`a``b`");
  // Plain names, as these accepted cases show, start with an ASCII letter and continue with
  // letters, digits or underscores.
  for (const char* name : {"Params", "FondFMov", "A_1", "x"}) EXPECT_TRUE(kit::IsPlainSqlName(name)) << name;
  // The empty name is refused, and so are a leading digit or underscore, a space, a backtick, a
  // semicolon and a byte outside ASCII.
  for (const char* name : {"", "1abc", "_a", "a b", "a`b", "a;b", "\xD1" "ame"}) EXPECT_FALSE(kit::IsPlainSqlName(name)) << name;
}

}  // namespace
