#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "platform/kit/sheet/workbook.h"
#include "platform/xbase/object.h"

// The worksheet object of the spreadsheet automation: Name (renaming checks the name: 1 to 31
// characters, none of []:*?/\, not another sheet's), Index; methods Select and Activate (it
// becomes the workbook's active sheet), Cells(nRow, nCol), Columns(nCol[, nLastCol]),
// Range(cRef[, cRef2]) ("A1", "A1:C2"), UsedRange, and the used range's counts
// LastRow/LastColumn.
class XlsWorksheet : public xbase::Object {
 public:
  XlsWorksheet(std::shared_ptr<kit::sheet::Workbook> book, kit::sheet::Sheet* sheet);
  static std::shared_ptr<const xbase::ClassInfo> Class();

  kit::sheet::Sheet& sheet() const { return *sheet_; }
  const std::shared_ptr<kit::sheet::Workbook>& book() const { return book_; }
  // The objects of a cell, of whole columns and of an area (XlsRange).
  xbase::Value Cells(int row, int col) const;
  xbase::Value Columns(int first, int last) const;
  xbase::Value Range(const kit::sheet::Area& area) const;
  // Makes this sheet the workbook's active one.
  void Select() const;

 private:
  std::shared_ptr<kit::sheet::Workbook> book_;
  kit::sheet::Sheet* sheet_;
};

// The spreadsheet "program" the automation talks to: the open workbooks, the active one, and
// whether it is shown. There is one running per process, as long as someone holds it; Running
// attaches to it or starts it. Members Visible, ActiveSheet (read only), Count (the workbooks);
// methods Quit.
class XlsApplication : public xbase::Object {
 public:
  XlsApplication();
  ~XlsApplication() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The running one, else a new one.
  static std::shared_ptr<XlsApplication> Running();

  // A new workbook of one sheet ("Hoja1"), made the active workbook.
  std::shared_ptr<kit::sheet::Workbook> AddBook();
  // Reads a workbook file (.xlsx, .xls) and makes it the active one; raises xbase::Error with
  // "No se pudo leer el libro <file>: <reason>" when it cannot.
  std::shared_ptr<kit::sheet::Workbook> OpenBook(const QString& path);
  std::shared_ptr<kit::sheet::Workbook> active_book() const;
  // The worksheet object of the active workbook's active sheet; nil without workbooks.
  xbase::Value ActiveSheet() const;
  // Lets go of every workbook.
  void Quit();
  size_t book_count() const { return books_.size(); }

  bool visible = false;

 private:
  std::vector<std::shared_ptr<kit::sheet::Workbook>> books_;
};
