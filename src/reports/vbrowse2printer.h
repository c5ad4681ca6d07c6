#pragma once

#include <memory>
#include <string>

#include "platform/xbase/value.h"
#include "reports/browse_source.h"
#include "screen/forms/tform.h"

class TCheckBox;
class TDataSet;
class TEdit;
class TGlassBtn;
class TListBox;
class TNoEdit;
namespace kit {
class XBrowse;
class XLabel;
}  // namespace kit

// "Impresión de Vista": prints what a list window's grid shows (every visible column with its
// header, picture and alignment, over an array grid's rows or a dataset grid's records) as a
// column report under a title the user writes, on a printer chosen from the list (the choice is
// the program's printer until it ends), with an optional preview and an optional PDF file of the
// PDF folder (AppData:DIR_PDF). Opening: make it, New(owner), ShowModal; it closes itself once
// printed. The grid and dataset are the owner's (OwnerBrowseSource); a dataset grid's dataset
// keeps its place while the dialog is open and comes back as it was when the dialog goes.
//
// Ticking "Generar PDF" proposes the PDF name from the title (kit::PlainFileName), selected in
// its edit, which takes the focus. The PDF name is a plain file name: an empty one, or one with
// "/", "\", "..", a control character, or "." alone, is refused with a box and the focus stays
// in it. A PDF written is said with its path (SayPdfSaved) before the dialog closes. A print or
// PDF that fails is said (by the printer's box, or "No se pudo generar el archivo PDF ..."), and
// the dialog stays open with its controls enabled again.
//
// xbase members: oDataSet, oDBBrowse1 (read-only), nRecNo (not used), oFont1 (Arial 10 bold,
// titles), oFont2 (Arial 8, data), lAutoLand (.F.), cPDFFile (""); the handlers by name.
class VBrowse2Printer : public TForm {
 public:
  VBrowse2Printer();
  ~VBrowse2Printer() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Components, in declaration order ---
  std::shared_ptr<TCheckBox> oPreliminar;  // "Presentación Preliminar"
  std::shared_ptr<TGlassBtn> oBtnBmp1;     // "Cerrar", result 2
  std::shared_ptr<TGlassBtn> oBtnBmp2;     // "Imprimir", the default button
  std::shared_ptr<TListBox> oListbox1;     // the printers
  std::shared_ptr<TGlassBtn> oBtnBmp3;     // "Configurar Página"
  std::shared_ptr<TEdit> oEdit1;           // the title
  std::shared_ptr<kit::XLabel> oLabel1, oLabel2;
  std::shared_ptr<TDataSet> oDataSet;
  std::shared_ptr<kit::XBrowse> oDBBrowse1;
  std::shared_ptr<kit::XLabel> oLabel3;
  std::shared_ptr<TCheckBox> oGenPDF;      // "Generar PDF"
  std::shared_ptr<TEdit> oEdit2;           // the PDF file's name

  // --- Data ---
  xbase::Value nRecNo;
  xbase::Value oFont1, oFont2;
  bool lAutoLand = false;
  std::string cPDFFile;  // the PDF file of the last print (code page 1252)

  // --- Handlers, in declaration order ---
  void CreateForm() override;
  // A printer chosen in the list becomes the program's printer.
  void Listbox1Change();
  // The printers, with the current one selected.
  void FormInitialize();
  // The page set-up of the program's printer (PageSetup): the paper, orientation and margins
  // chosen are those the printout is laid on. Then the list selects the printer left current.
  void BtnBmp3Click();
  // The title's initial text and look.
  void Edit1Create();
  // "Imprimir" (see the class comment). Answers whether it printed (and the dialog closed).
  bool BtnBmp2Click();
  // Takes the owner's grid and dataset; the dataset's state is saved; the fonts are made.
  void FormCreate();
  // The dataset's state comes back; the references and fonts go.
  void FormDestroyed();
  // The PDF name is enabled while "Generar PDF" is ticked.
  bool Edit2CheckState() const;
  // Ticking "Generar PDF" proposes the name from the title and puts the focus in it, selected;
  // unticking it empties the name; the enabling is evaluated again.
  void GenPDFChange();
  // The name's exit check (with "Generar PDF" ticked): false, after its box, for a name that is
  // empty or not a plain file name.
  bool Edit2Exit();

  // The grid and dataset being printed.
  const BrowseSource& source() const { return source_; }

 protected:
  void Closed() override;

 private:
  void SetControlsEnabled(bool enabled);
  void SelectCurrentPrinter();

  BrowseSource source_;
  bool state_saved_ = false;
  std::shared_ptr<TNoEdit> default_printer_;
};

// Why a PDF name (trimmed, code page 1252) cannot name a file of the PDF folder: "" when it can;
// else the text of the box that refuses it.
std::string PdfNameRefusal(const std::string& name);
