#include "helpers/vmiscellaneous.h"

#include <array>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "helpers/vtoolsdisk.h"
#include "platform/os/codepage.h"
#include "platform/os/path.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/registry.h"
#include "platform/xbase/text1252.h"

namespace {

using xbase::Value;

struct Colour {
  std::string_view name;
  int64_t value;
};

// Windows colour values: red + 256 * green + 65536 * blue.
constexpr std::array<Colour, 9> kColours = {{
    {"NEGRO", 0},
    {"AZUL", 8388608},
    {"VERDE", 32768},
    {"CYAN", 8421376},
    {"ROJO", 128},
    {"MAGENTA", 8388736},
    {"CAFE", 32896},
    {"GRIS", 12632256},
    {"GRISCLARO", 12632256},
}};

bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The key a control character stands for; 0 for a printable one.
int KeyFor(unsigned char code) {
  switch (code) {
    case 8:
      return Qt::Key_Backspace;
    case 9:
      return Qt::Key_Tab;
    case 13:
      return Qt::Key_Return;
    case 27:
      return Qt::Key_Escape;
    default:
      return 0;
  }
}

void PostCharacter(QWidget* target, unsigned char code) {
  const QString text = QString::fromStdString(os::Cp1252ToUtf8(std::string(1, char(code))));
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QCoreApplication::postEvent(target, new QKeyEvent(type, KeyFor(code), Qt::NoModifier, text));
  }
}

void PostValue(QWidget* target, const Value& value) {
  if (value.is_text()) {
    for (const char c : value.text()) PostCharacter(target, static_cast<unsigned char>(c));
  } else if (value.is_number()) {
    const double code = value.number();
    if (code >= 0 && code <= 255) PostCharacter(target, static_cast<unsigned char>(code));
  } else if (value.is_array()) {
    for (const Value& element : value.array()) {
      if (!element.is_array()) PostValue(target, element);
    }
  }
}

}  // namespace

Value VVALEMPTY(const Value& xValue) {
  switch (xValue.type()) {
    case xbase::Type::kText:
      return Value::Text("");
    case xbase::Type::kNumber:
      return Value::Integer(0);
    case xbase::Type::kDate:
      return Value::FromDate({});
    case xbase::Type::kLogical:
      return Value::Logical(false);
    default:
      return xValue;
  }
}

std::string VPATHOK(std::string_view cPath) { return os::WithTrailingSeparator(cPath, '\\'); }

Value VFINDFILE(std::string_view cPath, std::string_view cFile) {
  const std::string pattern = std::string(cPath) + std::string(cFile);
  const std::string folder = helpers::NativeFileName(os::FolderOf(pattern));
  std::vector<os::FolderEntry> entries;
  std::string found;
  if (os::ListMatching(*os::Env::Default(), folder.empty() ? "." : folder, os::FileNameOf(pattern), entries).ok()) {
    for (const os::FolderEntry& entry : entries) {
      if (!entry.is_folder) {
        found = entry.name;
        break;
      }
    }
  }
  Value answer = Value::NewArray();
  answer.array() = {Value::Logical(!found.empty()), Value::Text(found),
                    Value::Text(found.empty() ? "" : std::string(cPath) + found)};
  return answer;
}

int64_t VLOGICCHECK(const Value& xValue, int64_t nPos) {
  const bool yes = (xValue.is_logical() && xValue.logical()) || (xValue.is_number() && xValue.number() == 1) ||
                   (xValue.is_text() && xValue.text() == "S");
  return yes ? nPos : nPos + 1;
}

Value VCOLOR(std::string_view cColor, int nOption) {
  if (nOption == 1) {
    Value names = Value::NewArray();
    for (const Colour& colour : kColours) names.array().push_back(Value::Text(colour.name));
    return names;
  }
  std::string upper(xbase::TrimBlanks(cColor));
  xbase::UpperInPlace(upper);
  size_t position = 0;
  for (size_t i = 0; i < kColours.size(); ++i) {
    if (kColours[i].name == upper) {
      position = i;
      break;
    }
  }
  if (nOption != 0) return Value::Integer(int64_t(position) + 1);
  return Value::Integer(kColours[position].value);
}

bool ISLINKED(std::string_view cExpression, const xbase::Registry& registry) {
  std::vector<std::string> names;
  if (cExpression.find('(') == std::string_view::npos) {
    names.emplace_back(xbase::TrimBlanks(cExpression));
  } else {
    for (size_t open = 0; (open = cExpression.find('(', open)) != std::string_view::npos; ++open) {
      size_t end = open;
      while (end > 0 && cExpression[end - 1] == ' ') --end;
      size_t start = end;
      while (start > 0 && IsNameByte(cExpression[start - 1])) --start;
      if (start < end) names.emplace_back(cExpression.substr(start, end - start));
    }
  }
  for (const std::string& name : names) {
    if (name.empty() || !registry.Has(name)) return false;
  }
  return true;
}

namespace helpers {

bool TypeIntoFocusedEdit(const Value& xValue) {
  QWidget* focused = QApplication::focusWidget();
  if (focused == nullptr) return false;
  if (qobject_cast<QLineEdit*>(focused) == nullptr && qobject_cast<QTextEdit*>(focused) == nullptr &&
      qobject_cast<QPlainTextEdit*>(focused) == nullptr) {
    return false;
  }
  PostValue(focused, xValue);
  return true;
}

}  // namespace helpers
