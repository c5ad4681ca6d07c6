/*
 * Opens one MariaDB/MySQL connection through Qt SQL under a connection name of its own and runs
 * statements on it. Statements and values go from code page 1252 to Qt strings before they are
 * sent. Each failure goes through Fail, which keeps it in last_error() and the error list and
 * answers false, so callers can return Fail(...) directly. OpenNow raises generation_ on every
 * open or reconnect, and each XSqlStatement compares that number with its own to know when its
 * cached query must be prepared again. Until Open succeeds, Execute, QueryValue, Begin and Commit
 * fail with a no-connection text.
 */
#include "platform/kit/data/sql/x_sql_data_source.h"

#include <atomic>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/kit/app/qt_text.h"

namespace kit {
namespace {

// The server's words for a lost transaction or connection.
constexpr int kDeadlock = 1213;
constexpr int kLockWaitTimeout = 1205;
// LostConnection() answers true for this code and the five after it; LostTransaction() also counts
// the two above.
constexpr int kServerShutdown = 1053;
constexpr int kConnectionKilled = 1927;
constexpr int kInactiveClient = 4031;
constexpr int kServerGone = 2006;
constexpr int kServerLost = 2013;
constexpr int kServerLostExtended = 2055;

// The session every connection starts: strict, so nothing is cut or turned into zero silently.
constexpr const char* kStrictMode =
    "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ZERO_DATE,NO_ZERO_IN_DATE,"
    "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'";

// nativeErrorCode() is a string, and one that is not a number becomes 0, which marks the driver's
// own failure. The text is taken from the server's text first, then the driver's, then a fixed
// text, so it is never empty.
SqlError ErrorOf(const QSqlError& error) {
  SqlError answer;
  bool number_ok = false;
  const int number = error.nativeErrorCode().toInt(&number_ok);
  answer.number = number_ok ? number : 0;
  QString text = error.databaseText();
  if (text.isEmpty()) text = error.driverText();
  if (text.isEmpty()) text = QStringLiteral("error desconocido");
  answer.text = ToCp1252(text);
  return answer;
}

// The counter is atomic, so sources created on different threads still get different names; the
// first one is "fondo_sql_1". Each source therefore has its own Qt connection, and removing one
// never touches another.
QString NextConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("fondo_sql_%1").arg(++counter);
}

}  // namespace

// For example, {2006, "gone"} gives "2006: gone", while number 0 gives the text alone.
std::string SqlError::Line() const { return number == 0 ? text : std::to_string(number) + ": " + text; }

bool SqlError::LostConnection() const {
  switch (number) {
    case kServerShutdown:
    case kConnectionKilled:
    case kInactiveClient:
    case kServerGone:
    case kServerLost:
    case kServerLostExtended:
      return true;
    default:
      return false;
  }
}

// A lost connection counts too, because the open transaction goes with it.
bool SqlError::LostTransaction() const {
  return number == kDeadlock || number == kLockWaitTimeout || LostConnection();
}

// For example, a`b becomes `a``b`, and an empty name becomes two backticks.
std::string QuoteSqlName(std::string_view name) {
  std::string quoted = "`";
  for (char c : name) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}

// For example, "t_1" passes, while "1t", "_t" and a name of 65 letters fail.
bool IsPlainSqlName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

XSqlDataSource::XSqlDataSource(os::Env* env) : XDataSource(env, std::string()), name_(NextConnectionName()) {
  cDriver = "MySQL";
  lConnected = false;
}

XSqlDataSource::~XSqlDataSource() { Close(); }

bool XSqlDataSource::Open(const SqlConnection& connection) {
  settings_ = connection;
  // The password is left out. Host "db", port 3306 and database "shop" give "db:3306/shop"; with
  // port 0 there is no ":port".
  cConnect = connection.host + (connection.port > 0 ? ":" + std::to_string(connection.port) : std::string()) + "/" +
             connection.database;
  return OpenNow();
}

bool XSqlDataSource::OpenNow() {
  // The old connection is closed and removed first, so addDatabase never meets a name still in
  // use. The generation goes up even when the open fails, so cached statements prepare again in
  // any case.
  Close();
  ++generation_;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    if (!db.isValid()) {
      QSqlDatabase::removeDatabase(name_);
      return Fail(SqlError{0, "el controlador QMYSQL de Qt SQL no est\xE1 instalado"});
    }
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10");
    // With a socket path, the path goes into the connect options, the host is set to "localhost",
    // and the port is not used.
    if (!settings_.host.empty() && settings_.host.front() == '/') {
      options += QStringLiteral(";UNIX_SOCKET=") + QString::fromStdString(settings_.host);
      db.setHostName(QStringLiteral("localhost"));
    } else {
      db.setHostName(FromCp1252(settings_.host));
      if (settings_.port > 0) db.setPort(settings_.port);
    }
    db.setConnectOptions(options);
    db.setDatabaseName(FromCp1252(settings_.database));
    db.setUserName(FromCp1252(settings_.user));
    db.setPassword(FromCp1252(settings_.password));
    if (!db.open()) {
      const SqlError error = ErrorOf(db.lastError());
      // The handle is emptied before removeDatabase so that no local copy still refers to the
      // connection being removed.
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name_);
      return Fail(error);
    }
    QSqlQuery session(db);
    // Strict mode is set first, then the character set. If either statement fails, the connection
    // is closed and removed, so no half-set connection stays registered, and lConnected stays
    // false from Close().
    for (const char* statement : {kStrictMode, "SET NAMES utf8mb4"}) {
      if (!session.exec(QString::fromLatin1(statement))) {
        const SqlError error = ErrorOf(session.lastError());
        session = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        return Fail(error);
      }
    }
  }
  lConnected = true;
  return true;
}

bool XSqlDataSource::Reconnect() { return OpenNow(); }

void XSqlDataSource::Close() {
  // A name that was never registered, or was already removed, makes this do nothing, so the
  // destructor and OpenNow can always call it.
  if (!QSqlDatabase::contains(name_)) return;
  {
    // Passing false fetches the handle without opening it. The inner scope ends the handle before
    // removeDatabase.
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(name_);
  lConnected = false;
}

bool XSqlDataSource::IsOpen() const {
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

bool XSqlDataSource::Fail(SqlError error) {
  last_error_ = std::move(error);
  AddError(last_error_.Line());
  return false;
}

bool XSqlDataSource::Fail(const QSqlQuery& query) { return Fail(ErrorOf(query.lastError())); }

// A new query is prepared on every call. Values bind to positions 0, 1, … in the order of the "?"
// marks.
bool XSqlDataSource::Execute(std::string_view statement, const QVariantList& values) {
  if (!IsOpen()) return Fail(SqlError{0, "no hay conexi\xF3n con el servidor SQL"});
  QSqlQuery query(QSqlDatabase::database(name_, false));
  if (!query.prepare(FromCp1252(statement))) return Fail(query);
  for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(static_cast<int>(i), values[i]);
  if (!query.exec()) return Fail(query);
  return true;
}

bool XSqlDataSource::QueryValue(std::string_view statement, const QVariantList& values, QVariant& value) {
  value = QVariant();
  if (!IsOpen()) return Fail(SqlError{0, "no hay conexi\xF3n con el servidor SQL"});
  QSqlQuery query(QSqlDatabase::database(name_, false));
  if (!query.prepare(FromCp1252(statement))) return Fail(query);
  for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(static_cast<int>(i), values[i]);
  if (!query.exec()) return Fail(query);
  // When the query answers no row, value keeps the invalid QVariant set at the top, and the call
  // still answers true.
  if (query.next()) value = query.value(0);
  return true;
}

bool XSqlDataSource::File(std::string_view table) {
  // An empty name or a closed connection answers false without recording an error.
  if (table.empty() || !IsOpen()) return false;
  QSqlQuery query(QSqlDatabase::database(name_, false));
  if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                    "WHERE table_schema = DATABASE() AND table_name = ?"))) {
    return Fail(query);
  }
  query.bindValue(0, FromCp1252(table));
  if (!query.exec()) return Fail(query);
  return query.next() && query.value(0).toLongLong() > 0;
}

bool XSqlDataSource::DelTable(std::string_view table) { return Execute("DROP TABLE " + QuoteSqlName(table)); }

bool XSqlDataSource::Begin() {
  if (!IsOpen()) return Fail(SqlError{0, "no hay conexi\xF3n con el servidor SQL"});
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.transaction()) return true;
  return Fail(ErrorOf(db.lastError()));
}

bool XSqlDataSource::Commit() {
  if (!IsOpen()) return Fail(SqlError{0, "no hay conexi\xF3n con el servidor SQL"});
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.commit()) return true;
  return Fail(ErrorOf(db.lastError()));
}

bool XSqlDataSource::Rollback() {
  // Unlike Begin and Commit, a missing connection answers false here without recording an error.
  if (!IsOpen()) return false;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.rollback()) return true;
  return Fail(ErrorOf(db.lastError()));
}

XSqlStatement::XSqlStatement(XSqlDataSource& source, std::string statement)
    : source_(source), text_(FromCp1252(statement)) {}

XSqlStatement::~XSqlStatement() = default;

bool XSqlStatement::Run(const QVariantList& values) {
  if (!source_.IsOpen()) return source_.Fail(SqlError{0, "no hay conexi\xF3n con el servidor SQL"});
  // generation_ starts at -1, so the first Run always prepares. A failed prepare drops the query,
  // so the next Run tries to prepare again.
  if (!query_ || generation_ != source_.generation()) {
    query_ = std::make_unique<QSqlQuery>(QSqlDatabase::database(source_.connection_name(), false));
    generation_ = source_.generation();
    if (!query_->prepare(text_)) {
      const bool answer = source_.Fail(*query_);
      query_.reset();
      return answer;
    }
  }
  for (qsizetype i = 0; i < values.size(); ++i) query_->bindValue(static_cast<int>(i), values[i]);
  if (!query_->exec()) return source_.Fail(*query_);
  return true;
}

}  // namespace kit
