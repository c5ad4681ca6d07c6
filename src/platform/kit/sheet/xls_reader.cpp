/*
 * Reads .xls files by running a separate reader program and capturing its output, a stream of
 * tagged records (xls_wire). XlsRows keeps that whole output and decodes one row into the caller's
 * Sheet on each Next call. Date and time texts are turned into serial days by Serial. When the
 * program exits with a nonzero code, the output is drained to find its failure reason. Rewind
 * seeks back to the start of the output.
 */
#include "platform/kit/sheet/xls_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include "platform/kit/sheet/xls_wire.h"
#include "platform/os/process.h"

namespace kit::sheet {

namespace {

// Days since 30 December 1899 of "YYYY-MM-DD[ HH:MM:SS]" or "HH:MM:SS"; nullopt when unreadable.
std::optional<double> Serial(const std::string& text, bool time_only) {
  const QString value = QString::fromStdString(text);
  if (time_only) {
    const QTime time = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
    if (!time.isValid()) return std::nullopt;
    // A time is a fraction of a day: "06:00:00" is 21,600,000 ms, or 0.25.
    return time.msecsSinceStartOfDay() / 86400000.0;
  }
  const QDate date = QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) return std::nullopt;
  double serial = double(QDate(1899, 12, 30).daysTo(date));
  if (value.size() > 10) {
    const QTime time = QTime::fromString(value.mid(11), QStringLiteral("HH:mm:ss"));
    // A time part that does not parse is ignored, which leaves the whole day.
    if (time.isValid()) serial += time.msecsSinceStartOfDay() / 86400000.0;
  }
  return serial;
}

// The rows of the reader program's output.
class XlsRows : public RowReader {
 public:
  // reader_ keeps a reference to cells_, which is declared first so that it is built before
  // reader_.
  explicit XlsRows(std::string cells) : cells_(std::move(cells)), reader_(cells_) {}

  const std::string& sheet_name() const override { return name_; }

  // The whole output is in memory, so a rewind cannot fail; the 'S' record is read again on the
  // next pass.
  bool Rewind(QString*) override {
    reader_.Seek(0);
    last_row_ = 0;
    return true;
  }

  // Reads the records up to the first cell of another row, or to the end.
  int Next(Sheet& sheet, QString* reason) override {
    int row = 0;
    for (;;) {
      // The start of each record is kept so that the record ending a row can be pushed back for
      // the next call.
      const size_t record = reader_.position();
      char tag = 0;
      if (!reader_.Byte(tag)) return Failed(reason, QStringLiteral("la lectura del libro se cortó"));
      if (tag == 'S') {
        if (!reader_.Text(name_)) return Failed(reason, QStringLiteral("la lectura del libro se cortó"));
        continue;
      }
      if (tag == 'F') {
        std::string why;
        reader_.Text(why);
        return Failed(reason, QString::fromStdString(why));
      }
      uint32_t r = 0, c = 0;
      char kind = 0;
      // With cells at rows 3, 3, 5, the first call returns 3 when it meets row 5, the second call
      // returns 5, and 'E' then gives 0 on every later call, since it is pushed back as well.
      if (tag == 'E' || (tag == 'C' && reader_.U32(r) && row != 0 && int(r) != row)) {
        reader_.Seek(record);
        last_row_ = std::max(last_row_, row);
        return row;
      }
      // Rows must lie in 1..65536 and columns in 1..256. A row no later than one already returned
      // is refused, while repeats of the current row pass.
      if (tag != 'C' || !reader_.U32(c) || !reader_.Byte(kind) || r < 1 || r > 65536 || c < 1 || c > 256 ||
          int(r) <= last_row_ || !Put(sheet, int(r), int(c), kind)) {
        return Failed(reason, QStringLiteral("respuesta no válida del lector de .xls"));
      }
      row = int(r);
    }
  }

 private:
  // Answers -1, which Next uses for failure.
  int Failed(QString* reason, const QString& text) {
    if (reason != nullptr) *reason = text;
    return -1;
  }

  bool Put(Sheet& sheet, int row, int col, char kind) {
    if (kind == 'n') {
      double number = 0;
      if (!reader_.F64(number)) return false;
      sheet.SetNumber(row, col, number);
      return true;
    }
    std::string text;
    if (!reader_.Text(text)) return false;
    if (kind == 't') {
      sheet.SetText(row, col, std::move(text));
    } else if (kind == 'd' || kind == 'h') {
      // A date text that does not parse leaves no cell, yet the record still counts as read.
      if (const auto serial = Serial(text, kind == 'h')) sheet.SetDate(row, col, *serial);
    } else {
      return false;
    }
    return true;
  }

  std::string cells_;
  wire::Reader reader_;
  std::string name_;
  int last_row_ = 0;
};

}  // namespace

QString XlsReaderProgram() {
  const QString folder = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath()
                                                                  : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  return folder + QStringLiteral("/fondofijo-xls");
}

std::unique_ptr<RowReader> OpenXlsRows(const QString& path, QString* reason) {
  auto failed = [&](const QString& text) -> std::unique_ptr<RowReader> {
    if (reason != nullptr) *reason = text;
    return nullptr;
  };
  const std::string program = QFile::encodeName(XlsReaderProgram()).toStdString();
  std::string cells;
  int exit_code = -1;
  bool limited = false;
  const os::Status run = os::RunForOutput(program, {QFile::encodeName(path).toStdString()}, os::OutputLimits{}, cells,
                                          exit_code, limited);
  if (!run.ok()) return failed(QStringLiteral("no se pudo iniciar el lector de .xls ") + XlsReaderProgram());
  // `limited` is set when the run was stopped by the limits in OutputLimits.
  if (limited) return failed(QStringLiteral("la lectura del archivo .xls excedió el tiempo o el tamaño permitido"));
  auto rows = std::make_unique<XlsRows>(std::move(cells));
  if (exit_code != 0) {
    // A failure the reader could tell is its last record.
    Workbook scratch;
    Sheet& sheet = scratch.AddSheet();
    QString why;
    while (rows->Next(sheet, &why) > 0) sheet.DropCells();
    if (exit_code == 1 && !why.isEmpty()) return failed(why);
    // Codes above 128 are shown as a signal: 139 becomes signal 11.
    return failed(exit_code > 128 ? QStringLiteral("el archivo .xls está dañado (el lector terminó con la señal %1)").arg(exit_code - 128)
                                   : QStringLiteral("el archivo .xls está dañado (el lector terminó con el código %1)").arg(exit_code));
  }
  return rows;
}

}  // namespace kit::sheet
