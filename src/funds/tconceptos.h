#pragma once

#include <memory>
#include <string>
#include <vector>

#include "admin/vcatmaintenance.h"
#include "platform/xbase/value.h"

class TDBBrowse;
namespace kit {
class XForm;
class XMenu;
class XMenuItem;
}  // namespace kit

// The concepts catalogue: the fund concepts (tag FondoFijo of Concepto) listed in a grid, added
// and edited in the concept dialog (TConcepEdit) through the catalogue framework. The window's
// dataset is its own clone of AppData:oDBFConceptos.
//
// A user of the general level only adds concepts and prints or exports the view: "Editar" and
// "Eliminar" stay disabled and the grid's double click, keys and context menu do nothing. Other
// users may also edit and delete. The context menu of an active concept holds "Control" >
// "Concepto Público", ticked from the stored PUBLICO; choosing it sets PUBLICO to the new tick on
// the current concept or on every selected one.
//
// xbase: aMovtos and the methods by name (ListaMovtos, DBBrowse1ContextMenu, Folder1Change, ...).
class TConceptos : public VCatMaintenance {
 public:
  TConceptos();
  ~TConceptos() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The names of the two movement kinds of the current tag (see ListaMovtos).
  std::vector<std::string> aMovtos;

  void CreateForm(bool lCreate) override;
  void Edit() override;
  void AddNew() override;
  void FormCreate();
  // aMovtos from the dataset's current tag: "Ingreso" and "Egreso" under FondoFijo, else none.
  const std::vector<std::string>& ListaMovtos();
  // OnBrwMenu: "Control" > "Concepto Público" for an active concept.
  void DBBrowse1ContextMenu(kit::XMenu& oMenu);
  void FormInitialize();
  // The image of "Público": 4 when PUBLICO is true, 5 when not.
  int DBBrowse1Column5GetData();
  // Shows "F.Pago" only for the concept kind "C" at position nIndex of the fixed kind list.
  void Folder1Change(int nIndex = 1);
  void DBBrowse1Create();
  // The image of "st": POSSTATUS of STATUS.
  int DBBrowse1Column4GetData();

  // The framework's grid look, then, for a user of the general level, no double click, keys or
  // context menu.
  void BrowseCreate(TDBBrowse* oSender) override;

  // OnPreDelete: a concept that movements use is not deleted (the box funds::kConceptoEnUso).
  bool ConceptoPreDelete();

  // "Concepto Público" chosen: the item's tick flips and PUBLICO becomes the new tick on the
  // current concept or on every selected one, each in its own locked edit. Answers the concepts
  // changed.
  int SetPublico(kit::XMenuItem& oItem);

 private:
  bool general_user_ = false;
};

namespace funds {

// Opens the concepts catalogue in `frame` through its Launch (once); when AppData:oDBFConceptos is
// not an open table, the stop box "No se pudo abrir la tabla Concepto.\r\nUse Normalización de
// Datos." instead.
void OpenConceptos(const std::shared_ptr<kit::XForm>& frame);

}  // namespace funds
