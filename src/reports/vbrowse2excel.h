#pragma once

#include <memory>
#include <string>

#include "platform/xbase/value.h"
#include "reports/browse_source.h"
#include "screen/forms/tform.h"

class TDataSet;
class TEdit;
class TGlassBtn;
class TProgressBar;
class vExcel;
namespace kit {
class XBevel;
class XBrowse;
class XGroupBox;
class XLabel;
class XPanel;
}  // namespace kit

// "Exportar datos a Excel": copies what a list window's grid shows into a new workbook opened in
// the desktop's spreadsheet program: the company name and a title the user writes over the
// columns' headers, then one sheet row per grid row with typed cells (see ExportBrowseToSheet).
// Opening: make it, New(owner), ShowModal. The grid and dataset are the owner's
// (OwnerBrowseSource); a dataset grid's dataset keeps its place while the dialog is open and
// comes back as it was when the dialog goes. Without a spreadsheet program the workbook is
// written all the same, under the name of "Archivo Destino" in the workbooks' folder beside the
// PDF folder, and one box says where (vExcel::Show); "No cuenta con el programa EXCEL.\r\nCorrija
// y vuelva a Intentar." and the dialog closing are left for a wrapper that has no workbook to
// make. Exported, the dialog closes; a workbook that could not be written is said (nothing
// opens) and the dialog stays open.
//
// xbase members: oDataSet, oDBBrowse1 (read-only), nRecNo (not used), oExcel (the vExcel); the
// handlers by name.
class VBrowse2Excel : public TForm {
 public:
  VBrowse2Excel();
  ~VBrowse2Excel() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Components, in declaration order ---
  std::shared_ptr<TDataSet> oDataSet;
  std::shared_ptr<kit::XBrowse> oDBBrowse1;
  std::shared_ptr<kit::XGroupBox> oGroupBox1;    // "Avance"
  std::shared_ptr<TProgressBar> oProgressBar1;
  std::shared_ptr<kit::XBevel> oBevel1;
  std::shared_ptr<TGlassBtn> oBtnBmp1;           // "Exportar", the default button
  std::shared_ptr<TGlassBtn> oBtnBmp2;           // "Detener", result 2
  std::shared_ptr<kit::XLabel> oLabel1;
  std::shared_ptr<TEdit> oExcelFileName;         // "Archivo Destino:": the name of a workbook kept
                                                 // when no program shows it (vExcel::Show)
  std::shared_ptr<kit::XLabel> oLabel2;
  std::shared_ptr<TEdit> oTitlExcelBook;         // the title
  std::shared_ptr<kit::XPanel> oPanel1;

  // --- Data ---
  xbase::Value nRecNo;
  std::shared_ptr<vExcel> oExcel;

  void CreateForm() override;
  // Takes the owner's grid and dataset; the dataset's state is saved.
  void FormCreate();
  // Reaches the spreadsheet program; without one, its boxes and the dialog closes.
  void FormInitialize();
  // The dataset's state comes back; the references go.
  void FormDestroyed();
  // "Exportar". Answers whether the workbook was written and opened (and the dialog closed).
  bool ExportarClick();

  const BrowseSource& source() const { return source_; }

 protected:
  void Closed() override;

 private:
  BrowseSource source_;
  bool state_saved_ = false;
};
