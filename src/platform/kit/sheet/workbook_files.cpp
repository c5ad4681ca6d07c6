/*
 * Saves, creates, shows and reads workbook files. Saving hands a writer callback a name beside the
 * target and only then moves the result into place. New files get a free name by exclusive
 * creation, and showing writes a randomly named file that the desktop opener then opens. Reading
 * picks the .xlsx or .xls row reader from the file's first bytes and scans the whole sheet once,
 * counting cells, before rewinding it for the caller. Every function reports failure through the
 * optional `reason`.
 */
#include "platform/kit/sheet/workbook_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/kit/app/file_beside.h"
#include "platform/kit/sheet/desktop_opener.h"
#include "platform/kit/sheet/xls_reader.h"
#include "platform/kit/sheet/xlsx_reader.h"
#include "platform/kit/sheet/xlsx_writer.h"

namespace kit::sheet {

namespace {

// Sets `reason` only when a pointer was given and always answers false, so callers can write
// `return Failed(...)` or `ok || Failed(...)`.
bool Failed(QString* reason, const QString& text) {
  if (reason != nullptr) *reason = text;
  return false;
}

// The lambda captures `book` by reference, so the writer must not outlive the workbook; both
// callers use it only within the same call.
WorkbookWriter WriterOf(const Workbook& book) {
  return [&book](const std::string& path, std::string* why) { return WriteXlsx(book, path, why); };
}

}  // namespace

QString WriteFailureText(const QString& file, const QString& reason) {
  return QStringLiteral("No se pudo escribir el libro ") + file + QStringLiteral(": ") + reason;
}

QString ReadFailureText(const QString& file, const QString& reason) {
  return QStringLiteral("No se pudo leer el libro ") + file + QStringLiteral(": ") + reason;
}

// Traced: "datos" gets ".xlsx", "datos.XLS" becomes "datos.XLSx", and "datos.csv" is returned
// unchanged.
QString XlsxFileName(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  if (info.fileName().contains(QLatin1Char('.')) && suffix.compare(QStringLiteral("xls"), Qt::CaseInsensitive) != 0) {
    return path;
  }
  if (suffix.compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0) return path + QStringLiteral("x");
  return path + QStringLiteral(".xlsx");
}

bool SaveWorkbook(const Workbook& book, const QString& path, QString* reason) {
  return SaveWorkbook(WriterOf(book), path, reason);
}

bool SaveWorkbook(const WorkbookWriter& write, const QString& path, QString* reason) {
  if (path.isEmpty()) return Failed(reason, QStringLiteral("falta el nombre del archivo"));
  if (QFileInfo(path).isDir()) return Failed(reason, QStringLiteral("es una carpeta"));
  // The file is opened and closed only to claim its name; the writer writes to file.name(), and
  // only PutInPlace brings the result to `path`.
  FileBeside file(path);
  if (!file.Open()) return Failed(reason, file.reason());
  file.Close();
  std::string why;
  // encodeName gives the native 8-bit form of the name that the writer expects.
  if (!write(QFile::encodeName(file.name()).toStdString(), &why)) return Failed(reason, QString::fromStdString(why));
  // Answers true when the move succeeds; otherwise it answers false with the reason from `file`.
  return file.PutInPlace() || Failed(reason, file.reason());
}

QString NewWorkbookFile(const QString& folder, const QString& name, QString* reason) {
  QString plain = PlainFileName(name);
  if (plain.isEmpty()) plain = QStringLiteral("Libro");
  // Drops a trailing ".xlsx" so it is not doubled: "Informe.XLSX" becomes "Informe", then
  // "Informe.xlsx".
  if (plain.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) plain.chop(5);
  const QString base = folder.isEmpty() ? QDir::currentPath() : folder;
  if (!QDir().mkpath(base)) {
    Failed(reason, QStringLiteral("no se pudo crear la carpeta ") + base);
    return {};
  }
  const QDir target(base);
  // Tries "Libro.xlsx", then "Libro (2).xlsx" up to "Libro (9999).xlsx". NewOnly fails on an
  // existing file and the loop goes on, while a failure with no file there ends the search.
  for (int number = 1; number <= 9999; ++number) {
    const QString file = target.absoluteFilePath(
        number == 1 ? plain + QStringLiteral(".xlsx") : plain + QStringLiteral(" (%1).xlsx").arg(number));
    // Created empty and exclusively: another station's export never takes the same name.
    QFile claim(file);
    if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file;
    if (!claim.exists()) {
      Failed(reason, claim.errorString());
      return {};
    }
  }
  Failed(reason, QStringLiteral("no queda un nombre libre"));
  return {};
}

bool ShowWorkbook(const Workbook& book, const QString& folder, QString* shown, QString* reason) {
  return ShowWorkbook(WriterOf(book), folder, shown, reason);
}

bool ShowWorkbook(const WorkbookWriter& write, const QString& folder, QString* shown, QString* reason) {
  DesktopOpener& opener = Opener();
  if (!opener.Available(reason)) return false;
  const QString base = folder.isEmpty() ? QDir::currentPath() : folder;
  // QTemporaryFile fills the XXXXXX with random characters and creates the file. With autoRemove
  // off, the file outlives `target`, so the opener can still read it.
  QTemporaryFile target(QDir(base).absoluteFilePath(QStringLiteral("libroXXXXXX.xlsx")));
  target.setAutoRemove(false);
  if (!target.open()) return Failed(reason, target.errorString());
  const QString path = target.fileName();
  target.close();
  if (!SaveWorkbook(write, path, reason)) {
    // Removes the file on each failure, so nothing is left behind.
    QFile::remove(path);
    return false;
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!opener.Open(path, reason)) {
    QFile::remove(path);
    return false;
  }
  if (shown != nullptr) *shown = path;
  return true;
}

std::unique_ptr<RowReader> OpenRows(const QString& path, QString* reason, size_t max_cells, size_t* cell_count) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Failed(reason, file.errorString());
    return nullptr;
  }
  // A head starting "PK" selects the .xlsx reader, and the other four bytes select the .xls
  // reader.
  const QByteArray head = file.read(8);
  file.close();
  std::unique_ptr<RowReader> rows;
  if (head.startsWith("PK")) {
    rows = OpenXlsxRows(path, reason);
  } else if (head.startsWith("\xD0\xCF\x11\xE0")) {
    rows = OpenXlsRows(path, reason);
  } else {
    Failed(reason, QStringLiteral("no es un libro .xlsx ni .xls"));
  }
  if (rows == nullptr) return nullptr;
  // Rows go into a throwaway sheet and are dropped once counted, so at most one row is held. The
  // limit is checked after each row, so with a limit of 5,000,000 the row that brings the total to
  // 5,000,001 fails.
  Workbook scratch;
  Sheet& sheet = scratch.AddSheet();
  size_t cells = 0;
  for (;;) {
    const int row = rows->Next(sheet, reason);
    // A negative answer is a failure whose reason the reader has set; 0 is the end of the sheet.
    if (row < 0) return nullptr;
    if (row == 0) break;
    cells += sheet.cell_count();
    sheet.DropCells();
    if (cells > max_cells) {
      Failed(reason, QStringLiteral("la hoja tiene más de %1 celdas").arg(max_cells));
      return nullptr;
    }
  }
  if (cell_count != nullptr) *cell_count = cells;
  // Rewinds so the caller gets rows from the first one again.
  return rows->Rewind(reason) ? std::move(rows) : nullptr;
}

// The file is read twice: once by OpenRows for the count, then here into the sheet.
std::unique_ptr<Workbook> ReadWorkbook(const QString& path, QString* reason, size_t max_cells) {
  std::unique_ptr<RowReader> rows = OpenRows(path, reason, max_cells);
  if (rows == nullptr) return nullptr;
  auto book = std::make_unique<Workbook>();
  Sheet& sheet = book->AddSheet();
  for (;;) {
    const int row = rows->Next(sheet, reason);
    if (row < 0) return nullptr;
    if (row == 0) break;
  }
  // The name is taken after reading, because a reader may learn it during Next.
  if (!rows->sheet_name().empty()) sheet.set_name(rows->sheet_name());
  return book;
}

}  // namespace kit::sheet
