#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/kit/sheet/workbook.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

class XlsApplication;
class XlsWorksheet;

// The spreadsheet wrapper: workbooks made, opened and filled through the automation objects of
// xls_application.h and xls_range.h, written as .xlsx and shown in the desktop's program.
//
// Members (script names): aVars, aDetails ({}), cBook, cSheet, cBookTarget (""), oExcel (the
// XlsApplication, nil when no program was reached), oAS (the XlsWorksheet the operations work
// on). Methods New, Open([cExcelBook]), BookNew([cSName]), SheetList, SheetActivate([cSheet]),
// SheetNew([cSName]), xlsCreate, Cell(nRow, nCol), ColsAutoFit, Column(nCol), Show,
// FreezePanel(nRow, nCol), End([lVisible]), Destroy, SaveCell(xCell, oCell, [xValue]).
// Operations on a missing oExcel or oAS raise, as the caller expects of a missing program.
class vExcel : public xbase::Object {
 public:
  vExcel();
  ~vExcel() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // aVars emptied, oExcel from xlsCreate, the program hidden. Answers the object.
  xbase::Value New();
  // The running program (attached, or started), also when the desktop has no program for .xlsx
  // (a debug line says so): the workbook is made all the same and Show keeps it in a file.
  std::shared_ptr<XlsApplication> xlsCreate();
  // Reads the workbook (cBook when empty; the name through the path layer) into the program;
  // raises "No se pudo leer el libro ..." when it cannot. Answers oExcel.
  xbase::Value Open(const std::string& cExcelBook = {});
  // A new workbook; oAS its active sheet, renamed cSName when given. Answers oAS.
  xbase::Value BookNew(const std::string& cSName = {});
  // A new sheet before the active one of the active workbook, made active; oAS becomes it,
  // renamed cSName when given. Answers oAS.
  xbase::Value SheetNew(const std::string& cSName = {});
  // The names of the active workbook's sheets, first to last; the last becomes the active one,
  // oAS unchanged.
  std::vector<std::string> SheetList();
  // Without a name oAS becomes the active sheet. With one, the sheets are selected from the
  // first: at the first whose name is exactly cSheet, cSheet takes its name and the search
  // stops; oAS is the sheet selected last (the last sheet when none matched). Answers oAS.
  xbase::Value SheetActivate(const std::string& cSheet = {});
  xbase::Value Cell(int nRow, int nCol);
  xbase::Value Column(int nCol);
  // Fits the columns 1 to the used range's last column.
  void ColsAutoFit();
  // Writes the active workbook to a new file of DIR_Temp and opens it in the desktop's
  // program; a failure shows "No se pudo escribir el libro ..." (or why nothing opens) and
  // answers false. When the desktop has no program for .xlsx the workbook is kept instead
  // (KeepWorkbook, named cBookTarget, else cSheet, else "Libro") and the answer is whether it was
  // written; shown_file() is its path.
  bool Show();
  // Freezes the panes of oAS above nRow and left of nCol; a failure writes "error freze" to the
  // debug output.
  void FreezePanel(int nRow, int nCol);
  // Lets go of the workbooks, the sheet and the program.
  void End(bool lVisible = false);
  void Destroy() { End(); }
  // Copies the format of the cell object xCell onto oCell and, when xValue is given, stores it
  // (a text beginning "=" as a formula) with the rest of the format.
  static void SaveCell(const xbase::Value& xCell, const xbase::Value& oCell, const xbase::Value& xValue = {});

  // The program, the sheet and the workbook in use (null when none).
  std::shared_ptr<XlsApplication> application() const;
  XlsWorksheet* sheet() const;
  std::shared_ptr<kit::sheet::Workbook> workbook() const;
  // The path of the file the last Show wrote.
  const std::string& shown_file() const { return shown_file_; }

  xbase::Value aVars, aDetails;
  std::string cBook, cSheet, cBookTarget;
  xbase::Value oExcel, oAS;

 private:
  XlsApplication& RequireApplication() const;
  XlsWorksheet& RequireSheet() const;
  void RenameSheet(const std::string& name);

  std::string shown_file_;
};

// The letters of column nCol: "A" for 1 to "IV" for 256. Outside that range the information box
// "Valor de columna <n> fuera de rango 1-256" and "A1".
std::string EXCELCOLUMN(int nCol);
// Reads the workbook (raising when it cannot) and lets it go again; answers nothing.
void XLSGETCELL(const std::string& cExcelBook);

// The folder of temporary files (the setting DIR_Temp) as a native path; the current folder
// when it is not set.
QString WorkbookTempFolder();

// The folder that keeps the workbooks no program could show: "Excel" beside the PDF folder (the
// setting DIR_PDF; "PDF" of the current folder when it is not set), as an absolute native path.
QString KeptWorkbookFolder();
// Writes `book` to a new file named after `name` in KeptWorkbookFolder (kit::sheet::
// NewWorkbookFile) and tells the user where (SayWorkbookKept); answers its path. A failure shows
// "No se pudo escribir el libro ..." and answers "".
QString KeepWorkbook(const kit::sheet::Workbook& book, const QString& name);
// The note for a workbook written to `path` that no program can show: "El libro se guardó en:"
// and the path, on lines of their own, then that no spreadsheet program opens it here.
void SayWorkbookKept(const QString& path);

// Registers VEXCEL (the class by name), EXCELCOLUMN and XLSGETCELL, in the full registry.
void RegisterSpreadsheetFunctions();
