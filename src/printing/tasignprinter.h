#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "printing/print_choices.h"
#include "screen/forms/tform.h"

namespace kit {
class XLabel;
}
class TCheckBox;
class TGlassBtn;
class TListBox;
class TMaskEdit;

// "Seleccionar Impresora": the choice of the printer (or printers), the preview and the copies
// of one kind of document. The caller puts the current printer assignment in cPrinter before
// New, may switch the list to single selection (lMultipleSel) after it, calls ShowModal and
// reads the modal result, oLBPrinters:cText, cPrinterSel, the preview box and the copies; the
// window only hides when it closes, so its controls are there to read until the caller ends it.
//
// The list offers "Default" and the installed printers; a printer whose name an assignment
// cannot carry is listed greyed and cannot be chosen. "&Aceptar" (and a double click) accept only
// while an entry is selected. Control+T selects every entry, Control+N none.
//
// xbase members: cPrinterSel, cPrinter (texts); the handlers by name (FormInitialize,
// LBPrintersaKeyDown, FormClose, LBPrintersCreate, LBPrintersDblClick).
class TAsignPrinter : public TForm {
 public:
  TAsignPrinter();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // Shows cPrinter: the entry its printer names, the preview box and the copies.
  void FormInitialize();
  // Control+T / Control+N (without Shift) select every entry / none; T and N answer 0 with or
  // without Control; other keys answer nil and get the list's own handling.
  xbase::Value LBPrintersaKeyDown(int nKey, int nFlags);
  // cPrinterSel becomes the selected entries in list order joined by ","; each is deselected.
  void FormClose();
  // "Default", then the installed printers in ascending order of their names.
  void LBPrintersCreate();
  // Chooses the double-clicked entry and accepts.
  void LBPrintersDblClick();

  // The copies the edit holds, 1 to 99 (empty or 0 reads as 1).
  int copies() const;
  bool preview() const;
  // Whether an entry is selected (what "&Aceptar" waits for).
  bool HasChoice() const;

  std::shared_ptr<TListBox> oLBPrinters;
  std::shared_ptr<TGlassBtn> oBtnOk;
  std::shared_ptr<TGlassBtn> oBtnCancel;
  std::shared_ptr<TCheckBox> oCBxPreview;
  std::shared_ptr<TMaskEdit> oCopies;
  std::shared_ptr<kit::XLabel> oLabel1;

  std::string cPrinterSel;
  std::string cPrinter;

 private:
  void ShowChoiceState();

  std::vector<printing::ChoiceEntry> entries_;
};
