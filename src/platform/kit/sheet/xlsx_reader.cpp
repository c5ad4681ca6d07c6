#include "platform/kit/sheet/xlsx_reader.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QDate>
#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

namespace kit::sheet {

namespace {

// The largest part read, uncompressed.
constexpr qint64 kMaxPartBytes = 512LL * 1024 * 1024;
// The shared texts are held whole for the whole read: their part may unpack to at most this.
constexpr qint64 kMaxSharedTextBytes = 64LL * 1024 * 1024;
// Each shared text serves at least one cell of the workbook, so a table of more texts than the
// workbook has cells is not one a spreadsheet program wrote; a small table passes whatever the
// count, since it costs nothing.
constexpr size_t kFreeSharedTexts = 65'536;
// The sheets' parts are counted through at most this many unpacked bytes in all.
constexpr qint64 kMaxCountedBytes = 1024LL * 1024 * 1024;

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

// The uncompressed bytes of the zip's current part, read as the XML reader asks for them, so
// that a sheet is never held whole; more than `max_bytes` is refused with `too_large`.
class PartDevice : public QIODevice {
 public:
  explicit PartDevice(unzFile zip, qint64 max_bytes = kMaxPartBytes,
                      QString too_large = QStringLiteral("una parte del libro es demasiado grande"))
      : zip_(zip), max_bytes_(max_bytes), too_large_(std::move(too_large)) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  // Why reading stopped early, or "".
  const QString& failure() const { return failure_; }

 protected:
  qint64 readData(char* data, qint64 max_bytes) override {
    if (!failure_.isEmpty()) return -1;
    const int read = unzReadCurrentFile(zip_, data, unsigned(std::min<qint64>(max_bytes, 1 << 20)));
    if (read < 0) failure_ = QStringLiteral("una parte del libro está dañada");
    read_ += std::max(read, 0);
    if (read_ > max_bytes_) failure_ = too_large_;
    return failure_.isEmpty() ? read : -1;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  unzFile zip_;
  qint64 max_bytes_;
  QString too_large_;
  qint64 read_ = 0;
  QString failure_;
};

// The workbook's shared texts, kept in UTF-8 one after the other: a sheet of many different
// texts holds them at little more than their own size.
class SharedTexts {
 public:
  void Add(const QString& text) {
    bytes_ += text.toStdString();
    ends_.push_back(bytes_.size());
  }
  size_t size() const { return ends_.size(); }
  std::string operator[](size_t index) const {
    const size_t begin = index == 0 ? 0 : ends_[index - 1];
    return bytes_.substr(begin, ends_[index] - begin);
  }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

// The shared texts, read from their part as it is unpacked; none when the part is missing. The
// part is refused past kMaxSharedTextBytes, and the table past `max_count` texts, as soon as the
// reader gets there.
SharedTexts SharedStrings(unzFile zip, size_t max_count) {
  SharedTexts strings;
  if (unzLocateFile(zip, "xl/sharedStrings.xml", 2) != UNZ_OK) return strings;
  if (unzOpenCurrentFile(zip) != UNZ_OK) throw ReadFailure(QStringLiteral("no se pudo abrir la parte xl/sharedStrings.xml"));
  PartDevice device(zip, kMaxSharedTextBytes,
                    QStringLiteral("los textos compartidos del libro pasan de %1 MB").arg(kMaxSharedTextBytes >> 20));
  QXmlStreamReader xml(&device);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
      if (strings.size() == max_count) {
        unzCloseCurrentFile(zip);
        throw ReadFailure(QStringLiteral("el libro tiene más textos compartidos que celdas"));
      }
      strings.Add(StringItem(xml));
    }
  }
  unzCloseCurrentFile(zip);
  if (!device.failure().isEmpty()) throw ReadFailure(device.failure());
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

// The parts the relations of the workbook point to ("xl/worksheets/sheet1.xml"), by relation id.
std::unordered_map<QString, QString> RelationTargets(const QByteArray& data) {
  std::unordered_map<QString, QString> targets;
  QXmlStreamReader xml(data);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
      const QString target = xml.attributes().value(QLatin1String("Target")).toString();
      targets.emplace(xml.attributes().value(QLatin1String("Id")).toString(),
                      target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target);
    }
  }
  CheckXml(xml, QStringLiteral("workbook.xml.rels"));
  return targets;
}

// An upper bound of the cells in the parts `sheets`: the start tags "<c" (or "<x:c" with a
// prefix) followed by a blank, "/" or ">", counted in the raw bytes as they are unpacked, with no
// XML read. A "<" inside a text is always escaped, so only tags count. Stops at `enough`, and
// after kMaxCountedBytes unpacked in all.
size_t CellTags(unzFile zip, const std::vector<QString>& sheets, size_t enough) {
  size_t cells = 0;
  qint64 counted = 0;
  std::vector<char> buffer(1 << 20);
  for (const QString& part : sheets) {
    if (unzLocateFile(zip, part.toUtf8().constData(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) continue;
    // The last two bytes of the chunk before, so that a tag split across chunks counts.
    char before[2] = {0, 0};
    int read = 0;
    while (cells < enough && counted < kMaxCountedBytes &&
           (read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0) {
      counted += read;
      auto at = [&](int i) { return i >= 0 ? buffer[size_t(i)] : before[2 + i]; };
      for (int i = 0; i < read; ++i) {
        const char c = buffer[size_t(i)];
        if ((c == ' ' || c == '/' || c == '>' || c == '\t' || c == '\r' || c == '\n') && at(i - 1) == 'c' &&
            (at(i - 2) == '<' || at(i - 2) == ':')) {
          ++cells;
        }
      }
      before[0] = at(read - 2);
      before[1] = at(read - 1);
    }
    unzCloseCurrentFile(zip);
    if (cells >= enough || counted >= kMaxCountedBytes) break;
  }
  return cells;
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

// The sheet's rows, read from its part as they are asked for.
class XlsxRows : public RowReader {
 public:
  XlsxRows(unzFile zip, QString part, std::string name, SharedTexts strings, std::vector<bool> date_styles,
           bool date1904)
      : zip_(zip), part_(std::move(part)), name_(std::move(name)), strings_(std::move(strings)),
        date_styles_(std::move(date_styles)), offset_(date1904 ? 1462 : 0) {}
  ~XlsxRows() override { unzClose(zip_); }

  const std::string& sheet_name() const override { return name_; }

  bool Rewind(QString* reason) override {
    xml_.reset();
    device_.reset();
    unzCloseCurrentFile(zip_);
    if (unzLocateFile(zip_, part_.toUtf8().constData(), 2) != UNZ_OK || unzOpenCurrentFile(zip_) != UNZ_OK) {
      if (reason != nullptr) *reason = QStringLiteral("falta la parte ") + part_;
      return false;
    }
    device_ = std::make_unique<PartDevice>(zip_);
    xml_ = std::make_unique<QXmlStreamReader>(device_.get());
    last_row_ = 0;
    return true;
  }

  int Next(Sheet& sheet, QString* reason) override {
    try {
      return ReadRow(sheet);
    } catch (const ReadFailure& failure) {
      if (reason != nullptr) *reason = QString::fromStdString(failure.what());
      return -1;
    }
  }

 private:
  // The cells of a row belong to the row (the row part of their own reference is not read); a
  // cell outside a row is left out.
  int ReadRow(Sheet& sheet) {
    QXmlStreamReader& xml = *xml_;
    int row = 0;
    int col = 0;
    size_t cells = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isEndElement() && xml.name() == QLatin1String("row") && row > 0) {
        if (cells > 0) return row;
        row = 0;
        continue;
      }
      if (!xml.isStartElement()) continue;
      if (xml.name() == QLatin1String("row")) {
        const auto r = xml.attributes().value(QLatin1String("r"));
        row = r.isEmpty() ? last_row_ + 1 : r.toInt();
        if (row <= last_row_ || row > 1048576) {
          throw ReadFailure(QStringLiteral("la fila ") + r.toString() + QStringLiteral(" no sigue a la fila ") +
                            QString::number(last_row_));
        }
        last_row_ = row;
        col = 0;
        cells = 0;
      } else if (xml.name() == QLatin1String("c") && row > 0) {
        const QXmlStreamAttributes attributes = xml.attributes();
        const int c = CellPosition(attributes.value(QLatin1String("r"))).second;
        col = c > 0 ? c : col + 1;
        if (Cell(sheet, xml, row, col, attributes.value(QLatin1String("t")).toString(),
                 attributes.value(QLatin1String("s")).toInt())) {
          ++cells;
        }
      }
    }
    if (!device_->failure().isEmpty()) throw ReadFailure(device_->failure());
    CheckXml(xml, part_);
    return 0;
  }

  // Reads a <c> element into the sheet; true when it put a cell there.
  bool Cell(Sheet& sheet, QXmlStreamReader& xml, int row, int col, const QString& type, int style) {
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
    if (col < 1 || col > 16384) return false;
    if (type == QLatin1String("inlineStr")) {
      if (has_inline) sheet.SetText(row, col, inline_text.toStdString());
      return has_inline;
    }
    if (value.isNull()) return false;
    if (type == QLatin1String("s")) {
      bool ok = false;
      const int index = value.toInt(&ok);
      if (!ok || index < 0 || size_t(index) >= strings_.size()) {
        throw ReadFailure(QStringLiteral("índice de texto compartido no válido en la celda ") +
                          QString::fromStdString(ColumnLetters(col)) + QString::number(row));
      }
      sheet.SetText(row, col, strings_[size_t(index)]);
    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
      sheet.SetText(row, col, value.toStdString());
    } else if (type == QLatin1String("b")) {
      sheet.SetBool(row, col, value.trimmed() == QLatin1String("1"));
    } else if (type == QLatin1String("d")) {
      const QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
      if (!date.isValid()) return false;
      sheet.SetDate(row, col, double(QDate(1899, 12, 30).daysTo(date)));
    } else {
      bool ok = false;
      const double number = value.toDouble(&ok);
      if (!ok) return false;
      if (style >= 0 && size_t(style) < date_styles_.size() && date_styles_[size_t(style)]) {
        sheet.SetDate(row, col, number + offset_);
      } else {
        sheet.SetNumber(row, col, number);
      }
    }
    return true;
  }

  unzFile zip_;
  QString part_;
  std::string name_;
  SharedTexts strings_;
  std::vector<bool> date_styles_;
  double offset_;
  std::unique_ptr<PartDevice> device_;
  std::unique_ptr<QXmlStreamReader> xml_;
  int last_row_ = 0;
};

std::unique_ptr<RowReader> OpenZip(unzFile zip) {
  const BookInfo info = ReadBookInfo(ReadPart(zip, QStringLiteral("xl/workbook.xml"), true));
  if (info.sheets.empty()) throw ReadFailure(QStringLiteral("el libro no tiene hojas"));
  if (info.active < 0 || size_t(info.active) >= info.sheets.size()) throw ReadFailure(QStringLiteral("falta la hoja activa"));
  const SheetEntry& entry = info.sheets[size_t(info.active)];
  const auto relations = RelationTargets(ReadPart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true));
  const auto found = relations.find(entry.relation);
  if (found == relations.end() || found->second.isEmpty()) throw ReadFailure(QStringLiteral("falta la hoja ") + entry.name);
  const QString part = found->second;
  // The shared texts serve every sheet: the cells of all of them bound the table.
  std::vector<QString> sheet_parts;
  std::unordered_set<QString> seen;
  for (const SheetEntry& sheet : info.sheets) {
    const auto target = relations.find(sheet.relation);
    if (target != relations.end() && seen.insert(target->second).second) sheet_parts.push_back(target->second);
  }
  size_t max_texts = kFreeSharedTexts;
  if (unzLocateFile(zip, "xl/sharedStrings.xml", 2) == UNZ_OK) {
    max_texts = std::max(kFreeSharedTexts, CellTags(zip, sheet_parts, size_t(kMaxSharedTextBytes)));
  }
  SharedTexts strings = SharedStrings(zip, max_texts);
  std::vector<bool> date_styles = DateStyles(ReadPart(zip, QStringLiteral("xl/styles.xml"), false));
  return std::make_unique<XlsxRows>(zip, part, entry.name.toStdString(), std::move(strings), std::move(date_styles),
                                    info.date1904);
}

}  // namespace

std::unique_ptr<RowReader> OpenXlsxRows(const QString& path, QString* reason) {
  unzFile zip = unzOpen64(QFile::encodeName(path).constData());
  if (zip == nullptr) {
    if (reason != nullptr) *reason = QStringLiteral("no es un archivo zip válido o está incompleto");
    return nullptr;
  }
  std::unique_ptr<RowReader> rows;
  try {
    rows = OpenZip(zip);
  } catch (const ReadFailure& failure) {
    unzClose(zip);
    if (reason != nullptr) *reason = QString::fromStdString(failure.what());
    return nullptr;
  }
  return rows->Rewind(reason) ? std::move(rows) : nullptr;
}

}  // namespace kit::sheet
