#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "platform/kit/sheet/row_reader.h"
#include "platform/kit/sheet/workbook.h"

namespace kit::sheet {

// The one text for a workbook that could not be written: "No se pudo escribir el libro ", the
// file, ": " and the reason.
QString WriteFailureText(const QString& file, const QString& reason);
// The one text for a workbook that could not be read: "No se pudo leer el libro ", the file,
// ": " and the reason.
QString ReadFailureText(const QString& file, const QString& reason);

// A native file name for an .xlsx workbook: a name without extension, or ending in ".xls" (any
// case), gets ".xlsx"; any other extension stays.
QString XlsxFileName(const QString& path);

// What writes a workbook's file: it writes the file at the path it is given (native, UTF-8) and
// answers false, with the reason, when it cannot. A writer that streams its rows (XlsxStream)
// holds no workbook at all.
using WorkbookWriter = std::function<bool(const std::string& path, std::string* reason)>;

// Writes the workbook to `path` under a temporary name of the same folder, then renames it into
// place: the file is there, whole, only when the answer is true; otherwise the reason.
bool SaveWorkbook(const Workbook& book, const QString& path, QString* reason);
bool SaveWorkbook(const WorkbookWriter& write, const QString& path, QString* reason);

// A new file for a workbook named `name` in `folder` (made when missing; the current folder when
// empty): "<name>.xlsx", or "<name> (2).xlsx" and so on when that is taken, created empty and
// exclusively, so that no other export takes it; the caller writes it (SaveWorkbook). The name is
// made plain first (PlainFileName: no folder part, nothing a file name cannot hold, no leading
// dot, at most 120 characters), "Libro" when nothing is left.
// Empty, with the reason, when the folder cannot take the file.
QString NewWorkbookFile(const QString& folder, const QString& name, QString* reason);

// Shows the workbook: when a program opens .xlsx files (see Opener), writes it to a new file of
// `folder` with a unique name ("libro" + random + ".xlsx", readable by its owner only, kept
// after the run) and opens it there. False, with the reason and no file left, when there is no
// program, the folder cannot take the file, or the program cannot be started; `shown` gets the
// file's path.
bool ShowWorkbook(const Workbook& book, const QString& folder, QString* shown, QString* reason);
bool ShowWorkbook(const WorkbookWriter& write, const QString& folder, QString* shown, QString* reason);

// The most cells a workbook read may hold.
constexpr size_t kMaxReadCells = 5'000'000;

// The rows of the active sheet of an .xlsx or .xls file (told apart by their first bytes). The
// whole sheet is read once first, each row dropped as soon as it is counted, so that a broken
// file, or one of more than `max_cells` cells, is refused here, before any row is handed out.
// Null, with the reason, when the file is missing, broken, too large or of another kind;
// `cell_count`, when given, gets the number of cells.
std::unique_ptr<RowReader> OpenRows(const QString& path, QString* reason, size_t max_cells = kMaxReadCells,
                                    size_t* cell_count = nullptr);

// Reads the active sheet of an .xlsx or .xls file into a workbook of one sheet (see OpenRows),
// which holds only the cells the file has.
std::unique_ptr<Workbook> ReadWorkbook(const QString& path, QString* reason, size_t max_cells = kMaxReadCells);

}  // namespace kit::sheet
