#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "admin/vmaintenance.h"
#include "platform/xbase/value.h"

class TForm;
namespace kit {
class XControl;
class XMenu;
}  // namespace kit

// The catalogue window framework: a list of records that the user creates, edits and deletes one
// at a time in a modal edit form. Each save is bracketed by the transaction calls of
// AppData:oDataSource (which do nothing on DBF tables) and takes the detail datasets of
// aDataSetV along. Deleted records stay in the table; the recycle-bin tab (tag "Papelera") shows
// them, and its context menu recalls them or purges them for good.
//
// A concrete catalogue lays itself out as VMaintenance asks, sets the switches below in its
// OnCreate handler (before Initialize builds the action list), and overrides AddNew() and Edit()
// to hand its edit form to AddNew(EditForm) and Edit(EditForm).
//
// Settings read: lActualPeriod ("Nuevo", "Editar" and "Eliminar" exist only while it is true),
// CONFIG_Eliminar (default true: deleting asks first; false: deleting does nothing) and
// CONFIG_Cambios (default false; true asks "¿ Desea guardar los cambios ?" before an edit is
// saved).
//
// Events (raised with the window as the sender): OnPostAppend (oForm), after the blank record and
// the detail records exist, before the form shows; OnPreAppend (oForm), before the details
// append; OnPreDelete, before each record is deleted (an answer .F. skips it); OnPostUpdate
// (oForm), after a save; OnDelete (oDataSet), after each delete; OnBrowseKeyDown (nKey, nFlags),
// before the grid's own keys (an answer 0 means handled). VMaintenance's OnBrwMenu is raised with
// the window and the context menu being built (oMenu), whose handler appends its own items.
//
// Nothing acts on an empty list or past the last row: Edit, Delete, "Copiar Registro", "Status"
// and the recall then do nothing.
//
// xbase: the members lOnAppend, lColorBrowse, lDocEdit, lDocNew; the methods AddNew, Edit and
// Delete (the actions as the option items call them) and ActionCheckState (the enabling rule of
// "Editar" and "Eliminar").
class VCatMaintenance : public VMaintenance {
 public:
  // Makes the edit form: a new TForm subclass not yet built (std::make_shared<TConcepEdit>()).
  // The framework builds it with New, the catalogue window as its parent. The form edits the
  // window's oDataSet (and any detail datasets it puts into aDataSetV) and ends with the modal
  // result 1 to save, anything else to discard.
  using EditForm = std::function<std::shared_ptr<TForm>()>;

  explicit VCatMaintenance(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~VCatMaintenance() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Members, after VMaintenance's ---
  bool lOnAppend = false;     // an append runs (from before the form is built until it ended)
  bool lColorBrowse = false;  // the grid keeps its own colours
  bool lDocEdit = true;       // offer "Editar"
  bool lDocNew = true;        // offer "Nuevo"
  std::shared_ptr<kit::XControl> oSplitter1;  // optional, between the list and a detail grid
  std::shared_ptr<TDBBrowse> oDBBrowse2;      // optional detail grid

  // --- VMaintenance ---
  // The list grid's look: rows RGB(255,228,181) and the focused selection RGB(189,183,107)
  // unless lColorBrowse; marquee 4 with in-cell editing, else 6; the context menu.
  void BrowseCreate(TDBBrowse* oSender) override;
  // Seeks `cSeek` upper-cased, as a value, in the current order; the grid takes the focus.
  bool BrwSeek(TDBBrowse* oSender, const QString& cSeek) override;
  // OnBrowseKeyDown first; Insert, Delete and Enter run AddNew, Delete and Edit through their
  // existing, enabled items and answer 0 either way; other keys answer nil.
  xbase::Value BrowseKeyDown(TDBBrowse* oSender, int nKey, int nFlags) override;
  // Builds the context menu for (nPosX, nPosY) of the grid's data area (ContextMenuAt) and shows
  // it there.
  void BrowseContextMenu(TDBBrowse* oSender, int nPosX, int nPosY) override;
  // aTags, the action list ("Nuevo", "Editar", "Eliminar"), the seek handler when there are
  // tags, the double click and the status panels.
  void Initialize(const std::shared_ptr<kit::XControl>& oParent) override;

  // --- Actions ---
  // The actions of "Nuevo" and "Editar", Insert, Enter and the double click. The framework has
  // no edit form: in the recycle bin they say "Salga de la Papelera, para usar esta opción.",
  // elsewhere they do nothing. A subclass overrides them to call the versions below.
  virtual void AddNew();
  virtual void Edit();
  // A new record in the edit form; answers whether it was saved. A failed save (an Update
  // answering false, an error) rolls back and shows "Error en alta, proceso abortado." with the
  // reason; the form has closed by then.
  bool AddNew(const EditForm& oForm);
  // The current record in the edit form; answers whether it was saved. A failed save shows
  // "Error de actualización, proceso abortado.".
  bool Edit(const EditForm& oForm);
  // Deletes the current record, or the selected ones, after the question; answers how many were
  // deleted.
  int Delete();

  // --- Context menu ---
  // The context menu for a right click at (nPosX, nPosY) of the grid's data area (the cursor
  // first moves to the clicked row when at most one row is selected), built but not shown; null
  // for a click outside the cells.
  std::shared_ptr<kit::XMenu> ContextMenuAt(int nPosX, int nPosY);
  // The context menu for the current row.
  std::shared_ptr<kit::XMenu> ContextMenu();
  // The menu being built while OnBrwMenu runs; null otherwise.
  kit::XMenu* oMenu() const { return building_menu_; }
  // "Reintegrar al Catálogo": recalls the current deleted record. Answers whether one was.
  bool Recall();
  // "Depurar Datos": after a yes to "¿ Desea Eliminar la Información de Forma Permanente ?",
  // purges the deleted records (admin::PurgeDeleted) and says how it went; the list shows the
  // active tab again. Answers whether the records were removed.
  bool Purge();
  // "Copiar Registro": keeps the current record's values in oRecClipboard, as a hash of field
  // names and values.
  void CopyRecord();
  // The "Status" sub-menu: stores `code` ("A", "B" or "S") in Status of the current or the
  // selected records (VMaintenance::BrowseCellChange). Answers the records changed.
  int SetStatus(const QString& code, const xbase::Value& oItem = {});

 private:
  // Whether the list grid has the focus and the folder shows its first page.
  bool ActionEnabled() const;
  bool ItemEnabled(const std::shared_ptr<TOptionItem>& item) const;
  // Refuses in the recycle bin with the information box; answers whether it refused.
  bool RefusedInBin() const;
  // The current record's number; 0 on an empty list or past the last row.
  uint32_t CurrentRecord() const;
  void FocusGrid();
  void RepaintGrid(bool whole);

  kit::XMenu* building_menu_ = nullptr;
};
