#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "funds/fund_queries.h"
#include "screen/forms/tform.h"

class TArrayBrowse;
class TCheckBox;
class TDatePicker;
class TDBFDataSet;
class TExplorerBar;
class TGlassBtn;
class TGroupBox;
class TPrinter;
namespace kit {
class XBevel;
class XLabel;
class XOptionList;
class XPanel;
}  // namespace kit

// What the two fund query windows share: a maximised MDI child with an explorer bar at the left
// ("Consultar ..." holding the criteria, "Opciones" with "Imprimir", "Exportar a Excel" and
// "Cerrar"), the start and end date pickers with the check box "Final:", the green "&Buscar", and
// at the right a read-only array grid under a thin panel; the window's own clones of the shared
// tables; and the report of the grid's rows (TArrayReport, previewed, on a new TPrinter whose
// printer is the first field of LPT_Cortes), printed or sent to a workbook.
//
// The report describes the rows it prints: its date line and titles are those of the search that
// filled the grid (the pickers as they stand before any search).
//
// Each control's window carries its component name as its objectName.
class FundQueryWindow : public TForm {
 public:
  // A grid column: header, picture, alignment (kit::XBrwColumn), width.
  struct Column {
    const char* header;
    const char* picture;
    int alignment;
    int width;
  };

  explicit FundQueryWindow(std::shared_ptr<const xbase::ClassInfo> info);
  ~FundQueryWindow() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The stop box's text when a table the windows clone is missing (nullopt when all are open).
  static std::optional<std::string> MissingTable();

  // --- Components ---
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<TArrayBrowse> oArrayBrowse1;
  std::shared_ptr<TDBFDataSet> oDBFParams, oDBFAlmacenes, oDBFConceptos, oDataSet, oDBFFondosFijos;
  std::shared_ptr<TExplorerBar> oExplorerBar1;
  std::shared_ptr<TGroupBox> oGroupBox1;
  std::shared_ptr<TDatePicker> oFechaIni;
  std::shared_ptr<kit::XLabel> oLabel2;
  std::shared_ptr<TCheckBox> oCbxCiclo;
  std::shared_ptr<TDatePicker> oFechaFin;
  std::shared_ptr<TGlassBtn> oBtnBuscar;
  std::shared_ptr<kit::XBevel> oSplitter1;
  std::shared_ptr<kit::XOptionList> oOptionList2;
  std::shared_ptr<kit::XLabel> oLabel3;

  // --- Members ---
  xbase::Value cCliente;  // none, not used

  // --- Methods ---
  // The clones: movements (oDataSet), headers, company table, concepts on the tag FondoFijo.
  void FormCreate();
  // "Folio" shows only in multi-branch mode (lMultiAlmacenes); then the enabling.
  void FormInitialize();
  void SalirClick();
  // Both pickers start at the working date.
  void FechaCreate();
  void CbxCicloChange();
  // The end date's picker is enabled only while "Final:" is ticked.
  bool FechaFinCheckState() const;
  virtual void BtnBuscarClick() = 0;
  void BtnExcelClick() { (void)ReportCorte(true); }
  void BtnImprimirClick() { (void)ReportCorte(false); }
  // Prints (previewed) or exports the grid's rows; answers the report's Run.
  virtual bool ReportCorte(bool lToExcel) = 0;

  // The range the pickers show now.
  funds::QueryRange CriteriaRange() const;
  // The printer object of the last report (null before one), for the tests.
  std::shared_ptr<TPrinter> last_device() const { return last_device_; }
  // Called with each report's new printer object just before the report runs (a benchmark sends
  // it to a PDF file without the preview window); none by default.
  void SetDeviceHook(std::function<void(TPrinter&)> hook) { device_hook_ = std::move(hook); }

 protected:
  // The shared layout: caption, client size, the explorer bar with `query_title` holding the
  // criteria box of `box_height`, the options, the grid with `columns` over the row elements 1..n.
  void BuildLayout(const QString& caption, int width, int height, const QString& query_title, int box_height,
                   const std::vector<Column>& columns);
  // A bold label in the criteria box.
  std::shared_ptr<kit::XLabel> CriteriaLabel(const char* name, const QString& text, int top);
  // The grid shows `rows`, every visible column fitted to its contents, from the first row.
  void ShowRows(funds::QueryRows rows);

  // How a report is set up: its two header lines, its title lines, its job name, and whether its
  // printer object is given before the report is created.
  struct ReportSetup {
    std::vector<xbase::Value> header;
    std::vector<std::string> titles;
    std::string job;
    bool device_before_create = true;
  };
  bool RunReport(bool lToExcel, const ReportSetup& setup);

 private:
  void FitColumns();
  std::shared_ptr<TPrinter> last_device_;
  std::function<void(TPrinter&)> device_hook_;
};
