/*
 * Defines the connection classes the language sees and builds the connection strings they answer.
 * Each class's Class() builds its ClassInfo once, in a function-local static, on top of its
 * parent's, and passes the builder through Finish, which adds the methods New and Connect. Those
 * methods cast the object and call the virtual New and ConnectString of the C++ class.
 * ConnectString reads members through Text and passes each value through OdbcValue, OleDbValue or
 * OdbcDriver before placing it after its key. RegisterConnectClasses makes each class a
 * zero-argument function of the full registry that answers a new object.
 */
#include "screen/data/connect.h"

#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/registry.h"

namespace {

using xbase::MemberType;
using xbase::Value;

// An argument the caller left out reads as nil; the nil is static, so the returned reference stays
// valid after the call.
const Value& ArgAt(std::span<const Value> args, size_t index) {
  static const Value nil{};
  return index < args.size() ? args[index] : nil;
}

// New and Connect, dispatched to the C++ class of the object.
template <typename T>
xbase::ClassBuilder<T>& ConnectMethods(xbase::ClassBuilder<T>& builder) {
  // Both methods cast self to Connect&, which holds because Finish, the only caller, is reached
  // only from the Class() of Connect and its subclasses.
  builder
      .Method("New",
              [](xbase::Object& self, std::span<const Value> args) {
                static_cast<Connect&>(self).New(ArgAt(args, 0), ArgAt(args, 1));
                // New answers the object itself; it is found through weak_from_this, so an object
                // not owned by a shared_ptr answers nil instead.
                const xbase::ObjectRef ref = self.weak_from_this().lock();
                return ref ? Value::FromObject(ref) : Value();
              })
      .Method("Connect", [](xbase::Object& self, std::span<const Value>) {
        return Value::Text(static_cast<Connect&>(self).ConnectString());
      });
  return builder;
}

// Takes the builder by value, so the chained Data calls of each Class() can be passed straight in.
template <typename T>
std::shared_ptr<const xbase::ClassInfo> Finish(xbase::ClassBuilder<T> builder) {
  return ConnectMethods(builder).Build();
}

// These are the characters that could end a value's key or start another; a value holding any of
// them is quoted whole.
bool NeedsQuotes(std::string_view value) { return value.find_first_of(";{}=\"'") != std::string_view::npos; }

}  // namespace

// Braces go around the value and each "}" is doubled, so an inner "}" cannot close it early:
// "a;b}" becomes "{a;b}}}". A value without these marks comes back unchanged, the empty one
// included.
std::string OdbcValue(std::string_view value) {
  if (!NeedsQuotes(value)) return std::string(value);
  std::string quoted = "{";
  for (char c : value) {
    quoted += c;
    if (c == '}') quoted += '}';
  }
  return quoted + "}";
}

// Double quotes go around the value and each '"' is doubled: pa"s; becomes "pa""s;".
std::string OleDbValue(std::string_view value) {
  if (!NeedsQuotes(value)) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// --- Connect ----------------------------------------------------------------------------------

Connect::Connect() : Connect(Class()) {}
Connect::Connect(std::shared_ptr<const xbase::ClassInfo> class_info) : Object(std::move(class_info)) {}

// Built on the first call and shared by every instance; the subclasses' Class() pass it as their
// parent.
std::shared_ptr<const xbase::ClassInfo> Connect::Class() {
  static const auto info = Finish(xbase::ClassBuilder<Connect>("CONNECT")
                                      .Data("cUserID", MemberType::kAny, Value::Text("dbo"))
                                      .Data("cPassword", MemberType::kAny, Value::Text(""))
                                      .Data("cHost", MemberType::kAny)
                                      .Data("cProvider", MemberType::kAny)
                                      .Data("cPort", MemberType::kAny, Value::Text(""))
                                      .Data("hConnect", MemberType::kAny));
  return info;
}

// Only the server is kept, in cHost; the base's ConnectString answers "" whatever is set.
void Connect::New(const Value& server, const Value& database) {
  Set("cHost", server);
  (void)database;
}

// A logical or any other non-text, non-number member reads as "", so it adds an empty value to the
// string rather than failing; a number goes through xbase::TextForm.
std::string Connect::Text(std::string_view member) const {
  const Value value = Get(member);
  if (value.is_text()) return value.text();
  if (value.is_nil() || !value.is_number()) return {};
  return xbase::TextForm(value);
}

// --- SQL Server -------------------------------------------------------------------------------

SQLConnect::SQLConnect() : SQLConnect(Class()) {}
SQLConnect::SQLConnect(std::shared_ptr<const xbase::ClassInfo> class_info) : Connect(std::move(class_info)) {}

// cProvider and cPort are declared again with this class's defaults; lPersistSecurityInfo starts
// as logical false, so its key is written by default.
std::shared_ptr<const xbase::ClassInfo> SQLConnect::Class() {
  static const auto info = Finish(xbase::ClassBuilder<SQLConnect>("SQLCONNECT", Connect::Class())
                                      .Data("cProvider", MemberType::kAny, Value::Text("SQLOLEDB.1"))
                                      .Data("lPersistSecurityInfo", MemberType::kAny, Value::Logical(false))
                                      .Data("cInitialCatalog", MemberType::kAny, Value::Text(""))
                                      .Data("cDataSource", MemberType::kAny, Value::Text(""))
                                      .Data("cPort", MemberType::kAny, Value::Text("")));
  return info;
}

// The server goes to cDataSource and the database to cInitialCatalog; cHost is left as it was.
void SQLConnect::New(const Value& server, const Value& database) {
  Set("cDataSource", server);
  Set("cInitialCatalog", database);
}

// With the defaults and New("srv", "db") the result is "Provider=SQLOLEDB.1; User
// ID=dbo;Password=; Persist Security Info=False; Data Source=srv; Initial Catalog=db".
std::string SQLConnect::ConnectString() const {
  std::string text = "Provider=" + OleDbValue(Text("cProvider")) + "; User ID=" + OleDbValue(Text("cUserID")) +
                     ";Password=" + OleDbValue(Text("cPassword")) + "; ";
  const Value persist = Get("lPersistSecurityInfo");
  // The key is written only when the member holds a logical; SQLConnectWan declares the member
  // again without a default for this.
  if (persist.is_logical()) text += std::string("Persist Security Info=") + (persist.logical() ? "True" : "False") + "; ";
  const std::string port = Text("cPort");
  // The port is appended after a comma before quoting, so "srv" with port "1433" gives "Data
  // Source=srv,1433", and the pair is quoted as one value when needed.
  text += "Data Source=" + OleDbValue(Text("cDataSource") + (port.empty() ? "" : "," + port)) + "; ";
  text += "Initial Catalog=" + OleDbValue(Text("cInitialCatalog"));
  return text;
}

SQLConnectLan::SQLConnectLan() : SQLConnect(Class()) {}

std::shared_ptr<const xbase::ClassInfo> SQLConnectLan::Class() {
  static const auto info = Finish(xbase::ClassBuilder<SQLConnectLan>("SQLCONNECTLAN", SQLConnect::Class()));
  return info;
}

SQLConnectWan::SQLConnectWan() : SQLConnect(Class()) {}

std::shared_ptr<const xbase::ClassInfo> SQLConnectWan::Class() {
  // The member is declared again without a default, and the port defaults to 1433.
  static const auto info = Finish(xbase::ClassBuilder<SQLConnectWan>("SQLCONNECTWAN", SQLConnect::Class())
                                      .Data("lPersistSecurityInfo", MemberType::kAny)
                                      .Data("cPort", MemberType::kAny, Value::Text("1433")));
  return info;
}

// --- MySQL ------------------------------------------------------------------------------------

MySQLConnect::MySQLConnect() : MySQLConnect(Class()) {}
MySQLConnect::MySQLConnect(std::shared_ptr<const xbase::ClassInfo> class_info) : Connect(std::move(class_info)) {}

std::shared_ptr<const xbase::ClassInfo> MySQLConnect::Class() {
  static const auto info = Finish(xbase::ClassBuilder<MySQLConnect>("MYSQLCONNECT", Connect::Class())
                                      .Data("cProvider", MemberType::kAny, Value::Text("MSDASQL"))
                                      .Data("cDriver", MemberType::kAny, Value::Text("{MySQL ODBC 3.51 Driver}"))
                                      .Data("cDataBase", MemberType::kAny, Value::Text(""))
                                      .Data("cServer", MemberType::kAny, Value::Text(""))
                                      .Data("cPort", MemberType::kAny, Value::Text(""))
                                      .Data("cPassword", MemberType::kAny, Value::Text(""))
                                      .Data("cOption", MemberType::kAny, Value::Text("32")));
  return info;
}

// The user is set last, so every New resets cUserID to "root", even one the caller set before.
void MySQLConnect::New(const Value& server, const Value& database) {
  Set("cServer", server);
  Set("cDataBase", database);
  Set("cUserID", Value::Text("root"));
}

namespace {

// The driver's name is written in braces already; any other driver value is quoted as a value.
std::string OdbcDriver(const std::string& driver) {
  // A driver already written as "{name}", with its only "}" at the end, passes untouched, as the
  // default does. "{a}b}" has a "}" before the end, so it is quoted whole as "{{a}}b}}}". A plain
  // name without marks stays bare.
  if (driver.size() >= 2 && driver.front() == '{' && driver.back() == '}' &&
      driver.find('}') == driver.size() - 1) {
    return driver;
  }
  return OdbcValue(driver);
}

}  // namespace

// Server ends with ";" and Port is added only when cPort is not empty. With New("srv", "db") the
// tail is "Server=srv;DataBase=db; Option=32", and MySQLConnectWan puts "Port=3306; " after
// "Server=srv;".
std::string MySQLConnect::ConnectString() const {
  std::string text = "Provider=" + OdbcValue(Text("cProvider")) + "; Driver=" + OdbcDriver(Text("cDriver")) +
                     "; UID=" + OdbcValue(Text("cUserID")) + ";Pwd=" + OdbcValue(Text("cPassword")) +
                     "; Server=" + OdbcValue(Text("cServer")) + ";";
  const std::string port = Text("cPort");
  if (!port.empty()) text += "Port=" + OdbcValue(port) + "; ";
  text += "DataBase=" + OdbcValue(Text("cDataBase")) + "; Option=" + OdbcValue(Text("cOption"));
  return text;
}

MySQLConnectLan::MySQLConnectLan() : MySQLConnect(Class()) {}

std::shared_ptr<const xbase::ClassInfo> MySQLConnectLan::Class() {
  static const auto info = Finish(xbase::ClassBuilder<MySQLConnectLan>("MYSQLCONNECTLAN", MySQLConnect::Class()));
  return info;
}

MySQLConnectWan::MySQLConnectWan() : MySQLConnect(Class()) {}

std::shared_ptr<const xbase::ClassInfo> MySQLConnectWan::Class() {
  static const auto info = Finish(xbase::ClassBuilder<MySQLConnectWan>("MYSQLCONNECTWAN", MySQLConnect::Class())
                                      .Data("cPort", MemberType::kAny, Value::Text("3306")));
  return info;
}

// --- Firebird ---------------------------------------------------------------------------------

FirebirdConnect::FirebirdConnect() : Connect(Class()) {}

std::shared_ptr<const xbase::ClassInfo> FirebirdConnect::Class() {
  static const auto info =
      Finish(xbase::ClassBuilder<FirebirdConnect>("FIREBIRDCONNECT", Connect::Class())
                 .Data("cDNS", MemberType::kAny, Value::Text("firebird"))
                 .Data("cDriver", MemberType::kAny, Value::Text("{Firebird/InterBase(r) driver}"))
                 .Data("cIPServer", MemberType::kAny, Value::Text(""))
                 .Data("cServer", MemberType::kAny, Value::Text(""))
                 .Data("cDataBase", MemberType::kAny, Value::Text(""))
                 .Data("cOption", MemberType::kAny, Value::Text("32")));
  return info;
}

// The server goes to cIPServer, which ConnectString reads, and also to cServer; the password is
// not set here.
void FirebirdConnect::New(const Value& server, const Value& database) {
  Set("cIPServer", server);
  Set("cServer", server);
  Set("cDataBase", database);
  os::DebugOutput("FirebirdConnect: base de datos " + Text("cDataBase"));
  Set("cUserID", Value::Text("SYSDBA"));
}

// Dbname joins address and database with ":" before quoting, so New("srv", "db.fdb") gives
// "Dbname=srv:db.fdb"; with an empty address the database stands alone. CHARSET=NONE is fixed.
std::string FirebirdConnect::ConnectString() const {
  const std::string address = Text("cIPServer");
  const std::string database = Text("cDataBase");
  return "DNS=" + OdbcValue(Text("cDNS")) + "; Driver=" + OdbcDriver(Text("cDriver")) +
         "; Dbname=" + OdbcValue(address.empty() ? database : address + ":" + database) +
         "; CHARSET=NONE;UID=" + OdbcValue(Text("cUserID")) + ";Pwd=" + OdbcValue(Text("cPassword"));
}

// maker turns each factory into a function body that puts a new object in the call's result. Each
// name takes no arguments and is registered as Safety::kFullOnly. The object answered has not run
// New; that is a separate method call.
void RegisterConnectClasses() {
  using xbase::Call;
  using xbase::Safety;
  auto maker = [](auto make) {
    return [make](Call& call) { call.result() = Value::FromObject(make()); };
  };
  xbase::RegisterFunction("CONNECT", 0, Safety::kFullOnly, maker([] { return std::make_shared<Connect>(); }));
  xbase::RegisterFunction("SQLCONNECT", 0, Safety::kFullOnly, maker([] { return std::make_shared<SQLConnect>(); }));
  xbase::RegisterFunction("SQLCONNECTLAN", 0, Safety::kFullOnly,
                          maker([] { return std::make_shared<SQLConnectLan>(); }));
  xbase::RegisterFunction("SQLCONNECTWAN", 0, Safety::kFullOnly,
                          maker([] { return std::make_shared<SQLConnectWan>(); }));
  xbase::RegisterFunction("MYSQLCONNECT", 0, Safety::kFullOnly, maker([] { return std::make_shared<MySQLConnect>(); }));
  xbase::RegisterFunction("MYSQLCONNECTLAN", 0, Safety::kFullOnly,
                          maker([] { return std::make_shared<MySQLConnectLan>(); }));
  xbase::RegisterFunction("MYSQLCONNECTWAN", 0, Safety::kFullOnly,
                          maker([] { return std::make_shared<MySQLConnectWan>(); }));
  xbase::RegisterFunction("FIREBIRDCONNECT", 0, Safety::kFullOnly,
                          maker([] { return std::make_shared<FirebirdConnect>(); }));
}
