#include "platform/kit/sheet/xlsx_reader.h"

#include <set>
#include <stdexcept>
#include <unordered_map>

#include <QDate>
#include <QFile>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

namespace kit::sheet {

namespace {

// The largest part read, uncompressed.
constexpr qint64 kMaxPartBytes = 512LL * 1024 * 1024;

struct ReadFailure : std::runtime_error {
  explicit ReadFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// A part of the zip, whole; an empty array when the part is missing and not `required`.
QByteArray ReadPart(unzFile zip, const QString& name, bool required) {
  if (unzLocateFile(zip, name.toUtf8().constData(), 2) != UNZ_OK) {
    if (required) throw ReadFailure(QStringLiteral("falta la parte ") + name);
    return {};
  }
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    throw ReadFailure(QStringLiteral("no se pudo leer la parte ") + name);
  }
  if (info.uncompressed_size > uint64_t(kMaxPartBytes)) {
    throw ReadFailure(QStringLiteral("la parte ") + name + QStringLiteral(" es demasiado grande"));
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) throw ReadFailure(QStringLiteral("no se pudo abrir la parte ") + name);
  QByteArray data;
  char buffer[65536];
  int read = 0;
  while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
    if (data.size() + read > kMaxPartBytes) {
      unzCloseCurrentFile(zip);
      throw ReadFailure(QStringLiteral("la parte ") + name + QStringLiteral(" es demasiado grande"));
    }
    data.append(buffer, read);
  }
  const int closed = unzCloseCurrentFile(zip);
  if (read < 0 || closed != UNZ_OK) throw ReadFailure(QStringLiteral("la parte ") + name + QStringLiteral(" está dañada"));
  return data;
}

void CheckXml(const QXmlStreamReader& xml, const QString& part) {
  if (xml.hasError()) throw ReadFailure(QStringLiteral("XML no válido en ") + part + QStringLiteral(": ") + xml.errorString());
}

// The text of an <si> or <is> element: its <t>, or the <t> of its runs; phonetic runs left out.
QString StringItem(QXmlStreamReader& xml) {
  QString text;
  const QString end = xml.name().toString();
  int phonetic = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("rPh")) ++phonetic;
      if (xml.name() == QLatin1String("t") && phonetic == 0) text += xml.readElementText();
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("rPh")) --phonetic;
      if (xml.name() == end) break;
    }
  }
  return text;
}

std::vector<QString> SharedStrings(const QByteArray& data) {
  std::vector<QString> strings;
  if (data.isEmpty()) return strings;
  QXmlStreamReader xml(data);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("si")) strings.push_back(StringItem(xml));
  }
  CheckXml(xml, QStringLiteral("sharedStrings.xml"));
  return strings;
}

// Whether a number format shows a date or a time.
bool DateCode(const QString& code) {
  bool quoted = false;
  int bracket = 0;
  for (const QChar c : code) {
    if (c == QLatin1Char('"')) quoted = !quoted;
    if (quoted) continue;
    if (c == QLatin1Char('[')) ++bracket;
    if (c == QLatin1Char(']')) --bracket;
    if (bracket > 0) continue;
    if (QStringLiteral("dmyhsDMYHS").contains(c)) return true;
  }
  return false;
}

bool BuiltinDate(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58); }

// For each cell style (xf) of the workbook, whether it formats dates.
std::vector<bool> DateStyles(const QByteArray& data) {
  std::vector<bool> styles;
  if (data.isEmpty()) return styles;
  std::unordered_map<int, bool> custom;
  QXmlStreamReader xml(data);
  bool in_xfs = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("numFmt")) {
        custom[xml.attributes().value(QLatin1String("numFmtId")).toInt()] =
            DateCode(xml.attributes().value(QLatin1String("formatCode")).toString());
      } else if (xml.name() == QLatin1String("cellXfs")) {
        in_xfs = true;
      } else if (in_xfs && xml.name() == QLatin1String("xf")) {
        const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
        const auto found = custom.find(id);
        styles.push_back(found != custom.end() ? found->second : BuiltinDate(id));
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
      in_xfs = false;
    }
  }
  CheckXml(xml, QStringLiteral("styles.xml"));
  return styles;
}

struct SheetEntry {
  QString name, relation;
};

struct BookInfo {
  std::vector<SheetEntry> sheets;
  int active = 0;
  bool date1904 = false;
};

BookInfo ReadBookInfo(const QByteArray& data) {
  BookInfo info;
  QXmlStreamReader xml(data);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (xml.name() == QLatin1String("workbookPr")) {
      const auto value = attributes.value(QLatin1String("date1904"));
      info.date1904 = value == QLatin1String("1") || value == QLatin1String("true");
    } else if (xml.name() == QLatin1String("workbookView")) {
      info.active = attributes.value(QLatin1String("activeTab")).toInt();
    } else if (xml.name() == QLatin1String("sheet")) {
      QString relation;
      for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == QLatin1String("id")) relation = attribute.value().toString();
      }
      info.sheets.push_back({attributes.value(QLatin1String("name")).toString(), relation});
    }
  }
  CheckXml(xml, QStringLiteral("workbook.xml"));
  return info;
}

// The part a relation of the workbook points to ("xl/worksheets/sheet1.xml"), or "".
QString RelationTarget(const QByteArray& data, const QString& id) {
  QXmlStreamReader xml(data);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("Relationship") &&
        xml.attributes().value(QLatin1String("Id")) == id) {
      const QString target = xml.attributes().value(QLatin1String("Target")).toString();
      return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
    }
  }
  CheckXml(xml, QStringLiteral("workbook.xml.rels"));
  return {};
}

// Column and row of a reference such as "C12" (0 for a part that is missing).
std::pair<int, int> CellPosition(QStringView reference) {
  int col = 0;
  int row = 0;
  for (const QChar c : reference) {
    if (c.isLetter()) {
      col = std::min(col * 26 + (c.toUpper().unicode() - 'A' + 1), 1 << 20);
    } else if (c.isDigit()) {
      row = std::min(row * 10 + c.digitValue(), 1 << 24);
    }
  }
  return {row, col};
}

class SheetReader {
 public:
  SheetReader(Sheet& sheet, const std::vector<QString>& strings, const std::vector<bool>& date_styles, bool date1904)
      : sheet_(sheet), strings_(strings), date_styles_(date_styles), offset_(date1904 ? 1462 : 0) {}

  void Read(const QByteArray& data, const QString& part) {
    QXmlStreamReader xml(data);
    int row = 0;
    int col = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      if (xml.name() == QLatin1String("row")) {
        const auto r = xml.attributes().value(QLatin1String("r"));
        row = r.isEmpty() ? row + 1 : r.toInt();
        col = 0;
      } else if (xml.name() == QLatin1String("c")) {
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto [r, c] = CellPosition(attributes.value(QLatin1String("r")));
        if (r > 0) row = r;
        col = c > 0 ? c : col + 1;
        Cell(xml, row, col, attributes.value(QLatin1String("t")).toString(),
             attributes.value(QLatin1String("s")).toInt());
      }
    }
    CheckXml(xml, part);
  }

 private:
  void Cell(QXmlStreamReader& xml, int row, int col, const QString& type, int style) {
    QString value;
    QString inline_text;
    bool has_inline = false;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement()) {
        if (xml.name() == QLatin1String("v")) {
          value = xml.readElementText();
        } else if (xml.name() == QLatin1String("is")) {
          inline_text = StringItem(xml);
          has_inline = true;
        }
      } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
        break;
      }
    }
    if (row < 1 || col < 1 || row > 1048576 || col > 16384) return;
    if (type == QLatin1String("inlineStr")) {
      if (has_inline) sheet_.SetText(row, col, inline_text.toStdString());
      return;
    }
    if (value.isNull()) return;
    if (type == QLatin1String("s")) {
      bool ok = false;
      const int index = value.toInt(&ok);
      if (!ok || index < 0 || size_t(index) >= strings_.size()) {
        throw ReadFailure(QStringLiteral("índice de texto compartido no válido en la celda ") +
                          QString::fromStdString(ColumnLetters(col)) + QString::number(row));
      }
      sheet_.SetText(row, col, strings_[size_t(index)].toStdString());
    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
      sheet_.SetText(row, col, value.toStdString());
    } else if (type == QLatin1String("b")) {
      sheet_.SetBool(row, col, value.trimmed() == QLatin1String("1"));
    } else if (type == QLatin1String("d")) {
      const QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
      if (date.isValid()) sheet_.SetDate(row, col, double(QDate(1899, 12, 30).daysTo(date)));
    } else {
      bool ok = false;
      const double number = value.toDouble(&ok);
      if (!ok) return;
      if (style >= 0 && size_t(style) < date_styles_.size() && date_styles_[size_t(style)]) {
        sheet_.SetDate(row, col, number + offset_);
      } else {
        sheet_.SetNumber(row, col, number);
      }
    }
  }

  Sheet& sheet_;
  const std::vector<QString>& strings_;
  const std::vector<bool>& date_styles_;
  double offset_;
};

std::unique_ptr<Workbook> ReadOpenZip(unzFile zip) {
  const BookInfo info = ReadBookInfo(ReadPart(zip, QStringLiteral("xl/workbook.xml"), true));
  if (info.sheets.empty()) throw ReadFailure(QStringLiteral("el libro no tiene hojas"));
  if (info.active < 0 || size_t(info.active) >= info.sheets.size()) throw ReadFailure(QStringLiteral("falta la hoja activa"));
  const SheetEntry& entry = info.sheets[size_t(info.active)];
  const QString part = RelationTarget(ReadPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true), entry.relation);
  if (part.isEmpty()) throw ReadFailure(QStringLiteral("falta la hoja ") + entry.name);
  const std::vector<QString> strings = SharedStrings(ReadPart(zip, QStringLiteral("xl/sharedStrings.xml"), false));
  const std::vector<bool> date_styles = DateStyles(ReadPart(zip, QStringLiteral("xl/styles.xml"), false));
  const QByteArray sheet_data = ReadPart(zip, part, false);
  if (sheet_data.isEmpty()) throw ReadFailure(QStringLiteral("falta la hoja ") + entry.name);
  auto book = std::make_unique<Workbook>();
  Sheet& sheet = book->AddSheet(entry.name.toStdString());
  SheetReader(sheet, strings, date_styles, info.date1904).Read(sheet_data, part);
  return book;
}

}  // namespace

std::unique_ptr<Workbook> ReadXlsx(const QString& path, QString* reason) {
  unzFile zip = unzOpen64(QFile::encodeName(path).constData());
  if (zip == nullptr) {
    if (reason != nullptr) *reason = QStringLiteral("no es un archivo zip válido o está incompleto");
    return nullptr;
  }
  try {
    auto book = ReadOpenZip(zip);
    unzClose(zip);
    return book;
  } catch (const ReadFailure& failure) {
    unzClose(zip);
    if (reason != nullptr) *reason = QString::fromStdString(failure.what());
    return nullptr;
  }
}

}  // namespace kit::sheet
