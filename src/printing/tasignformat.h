#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "printing/print_choices.h"
#include "screen/forms/tform.h"

class TGlassBtn;
class TListBox;

// "Seleccionar Formato de Impresión": the choice of the print-format script of one kind of
// document among the scripts of the formats folder. The caller puts the current format
// assignment in cFileFormat before New, calls ShowModal and reads the modal result and
// oLBFormats:cText; the window only hides when it closes. "&Aceptar" accepts only while a
// script is selected.
//
// xbase members: cFileFormat (text); the handlers by name (FormInitialize, LBPrintersaKeyDown,
// FormClose, LBFormatsCreate).
class TAsignFormat : public TForm {
 public:
  TAsignFormat();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void CreateForm() override;
  // Selects the script that cFileFormat names, then keeps the list in single selection.
  void FormInitialize();
  // The selection keys of the printer dialog's list (see TAsignPrinter).
  xbase::Value LBPrintersaKeyDown(int nKey, int nFlags);
  // Nothing.
  void FormClose() {}
  // The scripts ("*.V", case ignored) of the formats folder, by name.
  void LBFormatsCreate();

  std::shared_ptr<TListBox> oLBFormats;
  std::shared_ptr<TGlassBtn> oBtnOk;
  std::shared_ptr<TGlassBtn> oBtnCancel;

  std::string cFileFormat;

 private:
  void ShowChoiceState();

  std::vector<printing::ChoiceEntry> entries_;
};
