#pragma once

#include <memory>
#include <string>

#include "screen/forms/tform.h"

class TComboBox;
class TDBFDataSet;
class TEdit;
class TGlassBtn;
class TGroupBox;
class TRadioMenu;
namespace kit {
class XBanner;
class XControl;
class XLabel;
class XPanel;
}  // namespace kit
namespace funds {
class ConceptSaveLock;
}

// The dialog in which one concept is added or edited: a modal TForm opened by the concepts
// catalogue window (its owner, the form given to New), which the catalogue framework builds,
// shows and saves from. The dialog reaches the window only by the names the framework gives it:
// the member oDataSet (the window's dataset, in the edit state the framework put it in), the
// member lOnAppend (a new concept is being added), the method ListaMovtos and the event
// OnPostAppend.
//
// Construction: FormCreate (the dataset; ConceptoNuevo bound to the window's OnPostAppend while
// adding), the controls (the movement list from ListaMovtos, the status radio from the stored
// STATUS), then FormInitialize. Edits of the key and the description are bound to the fields
// CLAVE and DESCRIP of the window's dataset.
//
// "Grabar" (ButtGrabaClick) commits the edits and refuses a blank key, and a key that another
// fund concept holds for a new concept or an edit that changes the key, checked against the
// table as stored under the Concepto file lock; that lock is held until the window's dataset
// has been written or cancelled (or the dialog goes). Refused, the error box says why, the focus
// goes to the key and the dialog stays open; accepted, the kind, status, type and flags go into
// the record and the dialog ends with 1. "Cancelar" ends it with 2.
//
// xbase members: cTipo, lModifica, lModixBanco and the components by name; methods by name.
class TConcepEdit : public TForm {
 public:
  TConcepEdit();
  ~TConcepEdit() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  void DataCreate();
  void FormInitialize();
  void CBxMovtoCreate();
  // The key's exit check: false (after the error box) when a new concept's typed key is held by
  // another fund concept; no check when the focus goes to "Cancelar".
  bool ClaveExit(kit::XControl* next);
  void FormCreate();
  void ConceptoNuevo();
  void FormClose();
  bool ClaveCheckState() const;
  void CBxConceptoCreate() {}
  void CBxConceptoChange();
  // Answers whether the dialog ended with 1.
  bool ButtGrabaClick();
  bool ButtGrabaCheckState() const { return true; }
  void CBxFormaPagoCreate() {}
  void CBxFormaPagoChange() {}

  // Components, in the window's order.
  std::shared_ptr<TGroupBox> oGroupBox1;
  std::shared_ptr<TEdit> oClave, oDescrip;
  std::shared_ptr<kit::XLabel> oLabel1, oLabel2, oLabel3;
  std::shared_ptr<TComboBox> oCBxMovto;
  std::shared_ptr<TRadioMenu> oStatus;
  std::shared_ptr<TDBFDataSet> oDataSet;
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<TGroupBox> oGroupBox2;
  std::shared_ptr<TComboBox> oCBxConcepto;
  std::shared_ptr<kit::XLabel> oLabel10;
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<kit::XLabel> oLabel4;
  std::shared_ptr<TGlassBtn> oButtGraba, oBtnSalir;
  std::shared_ptr<kit::XLabel> oLabel11;
  std::shared_ptr<TComboBox> oCBxFormaPago;

  std::string cTipo;
  bool lModifica = false;
  bool lModixBanco = false;

 private:
  bool Adding() const;
  std::string TypedKey() const;
  void Refuse(const std::string& reason);

  std::unique_ptr<funds::ConceptSaveLock> save_lock_;
};
