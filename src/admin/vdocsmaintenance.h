#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "admin/vmaintenance.h"
#include "platform/xbase/value.h"

namespace kit {
class XControl;
class XMenu;
}  // namespace kit

// The document-list window framework: each row is a document with a STATUS ("A" active, "C"
// cancelled, or "S"), and the window offers to create, cancel, query, edit, reprint, send to a
// spreadsheet and send by e-mail the current document, with printer and print-format panels in
// the status bar. Every document action but the cancellation is a virtual method that the
// subclass fills; left empty, its item, key or double click does nothing.
//
// A concrete list lays itself out as VMaintenance asks and sets the switches below in its
// OnCreate handler (before Initialize builds the action list; later changes have no effect on
// it). The settings member lActualPeriod (true unless cleared) decides whether "Nuevo",
// "Cancelar" and "Editar" exist.
//
// Events (raised with the window as the sender): OnCancel, for each document to cancel (the
// handler cancels it); OnPreCancel, before each one (an answer .F. skips it); OnSelectPage
// (declared, never raised); OnBrowseKeyDown (nKey, nFlags), before the grid's own keys (an answer
// 0 means handled). VMaintenance's OnSeek (oSender) gives the value to seek, OnChangePrinter and
// OnChangeFormat (oSender) answer clicks on the printer and format panels.
//
// xbase: the switches by name; the methods DocNew, DocCancel, DocQuery, DocEdit, DocReprint,
// Doc2eMail, Doc2Excel, CopyCodes, StatusBarPrintChange, StatusBarFormatChange,
// StatusBarFormatEdit and ActionCheckState (the enabling rule of every item but "Nuevo").
class VDocsMaintenance : public VMaintenance {
 public:
  // Opens a format file (a native path) in a text editor; answers whether it could be started.
  using FormatEditor = std::function<bool(const std::string& path)>;

  explicit VDocsMaintenance(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~VDocsMaintenance() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Members, after VMaintenance's ---
  std::shared_ptr<kit::XControl> oSplitter1;  // between the list and the detail grid
  std::shared_ptr<TDBBrowse> oDBBrowse2;      // optional detail grid (the document's lines)
  std::shared_ptr<kit::XControl> oPanel1;     // optional panel of the layout
  bool lSendMail = false;     // offer "Enviar eCorreo"
  bool lSendExcel = false;    // offer "Documento a Excel"
  bool lDocCancel = true;     // offer "Cancelar"
  bool lDocEdit = false;      // offer "Editar"
  bool lDocNew = true;        // declared; "Nuevo" depends on lActualPeriod alone
  bool lColorBrowse = false;  // declared; the list grid always takes the document colours

  // --- Document actions ---
  virtual void DocNew() {}
  // Cancels the current document, or the selected ones: for an active current document asks
  // "¿ Desea Cancelar los Documentos Seleccionados ?" (several selected) or
  // "¿ Desea Cancelar el Documento: " CR LF + GetDataRow() + " ?"; for another status asks
  // nothing. Then, per document, OnPreCancel and, for status "A" or "S", OnCancel; the cursor
  // steps back from the end. Nothing on an empty list or past the last row. Answers how many
  // documents OnCancel was raised for.
  int DocCancel();
  virtual void DocQuery() {}
  virtual void DocEdit() {}
  virtual void DocReprint() {}
  virtual void Doc2eMail() {}
  virtual void Doc2Excel() {}

  // --- VMaintenance ---
  // aTags, the action list, the double click (DocQuery) and the status panels with their
  // click handlers.
  void Initialize(const std::shared_ptr<kit::XControl>& oParent) override;
  // Marquee 6, rows RGB(245,245,220), focused selection RGB(189,183,107); the detail grid's look.
  void BrowseCreate(TDBBrowse* oSender) override;
  // Seeks OnSeek's answer, or `cSeek` when it answers nothing, as a value.
  bool BrwSeek(TDBBrowse* oSender, const QString& cSeek) override;
  // OnBrowseKeyDown first; Insert runs DocNew, Delete DocCancel (through an existing, enabled
  // "Cancelar"), Enter DocQuery, each answering 0; other keys answer nil.
  xbase::Value BrowseKeyDown(TDBBrowse* oSender, int nKey, int nFlags) override;

  // --- Detail grid ---
  // The pop-up "Copiar Códigos" (CopyCodes) at (nPosX, nPosY) of the detail grid.
  void Browse2ContextMenu(TDBBrowse* oSender, int nPosX, int nPosY);
  // The detail grid's pop-up, built but not shown.
  std::shared_ptr<kit::XMenu> Browse2Menu();
  // AppData:aClipBoardCodes := the CODIGO of every row of the detail grid's dataset, in order.
  void CopyCodes();

  // --- Panel handlers ---
  // Raises OnChangePrinter with the panel's position.
  void StatusBarPrintChange();
  // Drops the compiled format program (the member oPrgFormato, when the window has it), then
  // raises OnChangeFormat with the panel's position.
  void StatusBarFormatChange();
  // Drops the compiled format program and opens the format file that panel 2 names in the
  // formats folder (created empty when missing) with the format editor. A name that is not a
  // plain file name shows the stop box "Nombre de formato no válido.". Answers whether the
  // editor was started.
  bool StatusBarFormatEdit();
  // The editor of format files; the default opens them with the desktop's program for them.
  void SetFormatEditor(FormatEditor editor);

 private:
  bool ActionEnabled() const;
  bool ItemEnabled(const std::shared_ptr<TOptionItem>& item) const;
  uint32_t CurrentRecord() const;
  void DropFormatProgram();

  FormatEditor format_editor_;
};
