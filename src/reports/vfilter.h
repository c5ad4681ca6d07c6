#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "screen/forms/tform.h"

class TCdxDataSource;
class TDBBrowse;
class TDBFDataSet;
class TGlassBtn;
class TMemDataSet;
struct FilterCondition;

// The modal dialog "Creación Avanzada de Filtro de Datos": the user writes a filter as a list of
// conditions, one per grid row (a field of the table, one of the fourteen operators, a value, and
// "Y" or "O" to join it to the next), and "&Listo" turns the list into an expression that only
// ever holds the values as literals (see filter_builder.h).
//
// Use: make it, set aHead (the table's field names) and aType (their value types, see
// FilterValueType) or aData (rows of values, whose first row gives the types when aType is
// empty), New, ShowModal; on result 1 read cFilter and cTextFilter.
//
// The list starts with the conditions of QueryConditions.Dbf in the system folder
// (AppData:DIR_Sistema; empty names the home folder), created empty there when missing and only
// ever read. A folder where it cannot be created or opened leaves the list empty (a debug line
// says why); the dialog works the same.
class vFilter : public TForm {
 public:
  vFilter();
  ~vFilter() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Components, in declaration order ---
  std::shared_ptr<TDBBrowse> oDBBrowse1;
  std::shared_ptr<TMemDataSet> oMemFilter;  // Field C 25, Operator C 25, Condition C 50, Junction C 1
  std::shared_ptr<TCdxDataSource> oCdxCond;
  std::shared_ptr<TDBFDataSet> oDbfCond;
  std::shared_ptr<TGlassBtn> oBtnBmp1;  // "&Insertar"
  std::shared_ptr<TGlassBtn> oBtnBmp2;  // "&Eliminar"
  std::shared_ptr<TGlassBtn> oBtnBmp3;  // "&Modificar"
  std::shared_ptr<TGlassBtn> oDone;     // "&Listo", result 1

  // --- Data (texts in code page 1252) ---
  std::string cFilter;
  std::string cTextFilter;
  std::vector<char> aType;
  std::vector<std::vector<xbase::Value>> aData;
  std::vector<std::string> aHead;

  void CreateForm() override;
  // The grid's columns and looks.
  void DBBrowse1Create(TDBBrowse* oSender);
  // The condition list's fields, filled from QueryConditions.Dbf.
  void MemFilterCreate(TMemDataSet* oSender);
  // Creates the empty QueryConditions.Dbf in the system folder; false when it cannot.
  bool CreateCondFile();
  // Opens it through a data source of its own, as "GENERAL"; false when it cannot.
  bool OpenCondFile();
  // Builds cFilter and cTextFilter from the list; each row left out shows its box. With Shift held
  // the box shows cFilter.
  void DoneClick();
  // aType from the first row of aData, when the caller gave no types.
  void FormInitialize();

  // The condition list's rows, as they stand.
  std::vector<FilterCondition> Conditions();

 private:
  void PostEdit();
};
