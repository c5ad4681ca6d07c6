/*
 * Exposes the kit's SQL data source to scripts as the class TSQLDATASOURCE. Its methods forward to
 * sql() and answer whether the source succeeded, as a logical. Execute turns each element of its
 * second argument into a bound value through SqlParameter. aErrors copies the source's error lines
 * into a new array on every read. The class description is built once, on the first call of
 * Class(), which the constructor also makes.
 */
#include "screen/data/tsqldatasource.h"

#include <cmath>

#include <QDateTime>

#include "platform/kit/app/qt_text.h"

namespace {

using xbase::MemberType;
using xbase::Value;

std::string TextArg(std::span<const Value> args, size_t index) {
  // A missing or non-text argument reads as an empty string, so File, DelTable and Execute pass ""
  // on to the source.
  return index < args.size() && args[index].is_text() ? args[index].text() : std::string();
}

}  // namespace

QVariant SqlParameter(const Value& value) {
  if (value.is_text()) return kit::FromCp1252(value.text());
  if (value.is_logical()) return QVariant(value.logical() ? 1 : 0);
  if (value.is_number()) {
    const double number = value.number();
    // Below 9e15 in magnitude, a double holds every whole number exactly, so 42.0 is sent as the
    // integer 42, while 2.5 and 1e16 are sent as doubles.
    if (std::trunc(number) == number && std::fabs(number) < 9e15) return QVariant(static_cast<qlonglong>(number));
    return QVariant(number);
  }
  if (value.is_date()) {
    // An empty date becomes a null date-time of the right type rather than a date.
    if (value.date().empty()) return QVariant(QMetaType(QMetaType::QDateTime));
    return QVariant(QDateTime(kit::ToQDate(value.date()), QTime(0, 0, 0)));
  }
  // Nil and any other kind of value, such as an array or object, become a null string variant.
  return QVariant(QMetaType(QMetaType::QString));
}

TSqlDataSource::TSqlDataSource() : TDataSource(Class(), std::make_unique<kit::XSqlDataSource>()) {}

std::shared_ptr<const xbase::ClassInfo> TSqlDataSource::Class() {
  // This is a function-local static, so every instance shares one description, built on first use.
  static const auto info =
      xbase::ClassBuilder<TSqlDataSource>("TSQLDATASOURCE", TDataSource::Class())
          .Method("File", &TSqlDataSource::FileMethod)
          .Method("DelTable", &TSqlDataSource::DelTableMethod)
          .Method("Execute", &TSqlDataSource::ExecuteMethod)
          .Method("BeginTrans",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<TSqlDataSource&>(self).sql().Begin());
                  })
          .Method("CommitTrans",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<TSqlDataSource&>(self).sql().Commit());
                  })
          .Method("RollBackTrans",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<TSqlDataSource&>(self).sql().Rollback());
                  })
          .Property("aErrors", MemberType::kArray,
                    std::function<Value(const TSqlDataSource&)>([](const TSqlDataSource& self) {
                      Value list = Value::NewArray();
                      for (const std::string& line : self.kit_source().errors()) list.array().push_back(Value::Text(line));
                      return list;
                    }),
                    nullptr)
          .Build();
  return info;
}

Value TSqlDataSource::FileMethod(std::span<const Value> args) { return Value::Logical(sql().File(TextArg(args, 0))); }

Value TSqlDataSource::DelTableMethod(std::span<const Value> args) {
  return Value::Logical(sql().DelTable(TextArg(args, 0)));
}

Value TSqlDataSource::ExecuteMethod(std::span<const Value> args) {
  QVariantList values;
  // Without an array as the second argument the statement runs with no parameters, and extra
  // arguments are ignored.
  if (args.size() > 1 && args[1].is_array()) {
    for (const Value& value : args[1].array()) values.push_back(SqlParameter(value));
  }
  return Value::Logical(sql().Execute(TextArg(args, 0), values));
}
