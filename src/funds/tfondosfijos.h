#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "admin/vdocsmaintenance.h"
#include "funds/fund_period.h"
#include "funds/tcajamovimiento.h"
#include "platform/xbase/value.h"

class ScriptUi;
class TDBBrwColumn;
class TDBFDataSet;
class TGlassBtn;
class TGroupBox;
class TMaskEdit;
namespace kit {
class XLabel;
class XMenu;
}  // namespace kit

// The fund window "Fondos Fijos": the movements of a period chosen on a row of tabs ("Hoy" and
// the earlier days of the month with movements, the months, the years; see funds::PeriodTabs),
// the period's opening amount, income, expense and final balance, the closing button, verifying
// by right click, a new entry through the movement dialog and the voucher's reprint. A document
// list (VDocsMaintenance) without "Editar" and "Cancelar"; opened once as a maximised MDI child.
//
// It works on its own clones of the shared tables AppData:oDBFFondoFMovimientos (oDataSet),
// oDBFFondoFijo, oDBFConceptos (tag FondoFijo) and oDBFMultiOpciones. When one of them is missing
// (a table given up at start) the window is not built: OpenWindow shows the stop box
// "No se pudo abrir la tabla <name>.\r\nUse Normalización de Datos." instead.
//
// dFechaCaja, the period date, starts as the working date and follows the last tab chosen that
// carries a date (a year tab keeps the previous one). The tabs are built once.
//
// Each control's window carries its component name as its objectName.
class TFondosFijos : public VDocsMaintenance, public funds::MovementDialogHost {
 public:
  TFondosFijos();
  ~TFondosFijos() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Builds the window when every shared table it clones is open; otherwise shows the stop box
  // and answers null.
  static std::shared_ptr<TFondosFijos> OpenWindow(const std::shared_ptr<kit::XControl>& parent = nullptr);
  // The stop box's text for a missing table (nullopt when all are open).
  static std::optional<std::string> MissingTable();

  // --- Components ---
  std::shared_ptr<TDBFDataSet> oDBFFondosFijos, oDBFAlmacenes, oDBFConceptos, oDBFMultiOpciones;
  std::shared_ptr<TGroupBox> oGroupBox1;
  std::shared_ptr<kit::XLabel> oLabel1, oLabel2, oLabel3, oLabel4;
  std::shared_ptr<TMaskEdit> oMaskEdit1, oMaskEdit2, oMaskEdit3, oMaskEdit4;
  std::shared_ptr<TGlassBtn> oGBtnCerrarCaja;
  std::shared_ptr<TDBBrwColumn> oDBBrowse1Column3, oDBBrowse1Column10;

  // --- Members ---
  xbase::Value oPrgFormato;  // the compiled format program of the last voucher; none
  xbase::Date dFechaCaja;
  std::string cCaja = "  ";

  // --- Methods ---
  void CreateForm(bool lCreate) override;
  // Opens the movement dialog on this window's datasets and period date, modally. Nothing on a
  // tab that spans several periods; a damaged period header is told instead.
  void DocNew() override;
  // The framework's OnCancel: a general-level user gets the permission box; otherwise the
  // current movement's STATUS becomes "C" (funds::CancelMovement).
  void Cancelacion();
  // Prints the current movement's voucher (funds::BuildVoucher, funds::PrintVoucherDocument) with
  // the script compiled afresh (oPrgFormato emptied first). A failure is told in a stop box.
  // Nothing on an empty list or past the last row.
  void DocReprint() override;
  // The same without the box: a failure raises xbase::Error.
  void PrintCurrentVoucher();
  void FormInitialize();
  void FormCreate();
  // The status image of the current movement (DOCPOSSTATUS of STATUS).
  xbase::Value DBBrowse1Column1GetData();
  // The framework's OnSeek: nothing for the movement table's tags (the typed text is sought).
  xbase::Value PreSeek();
  // The printer and format panels: the quick changes (CAMBIARIMPRESORA, CAMBIAFORMATO) over
  // funds::SettingAccessor("LPT_FondoFijo") and ("FORMS_FondoFijo"); nothing is written to a file.
  void CambiaImpresora();
  void CambiaFormato();
  // Shows the totals of the period of `dFecha` (which becomes dFechaCaja) or, without one, of
  // dFechaCaja; then the enabling of the window's controls. On a tab that spans several periods
  // (a month or year of days, a year of months) "Ingresos" and "Egresos" show the sums of the
  // tab's periods and the opening and final edits are empty. A period header that cannot be read
  // is told once per period (funds::DamagedHeaderText) and shows as zeros.
  void Saldos(std::optional<xbase::Date> dFecha = {});
  // Whether the selected tab shows several periods; then "Nuevo" and Insert do nothing, and
  // "Cerrar Caja" acts on the period ClosingDate gives.
  bool SpansPeriods() const;
  // The enabling rule of "Nuevo": false on a tab that spans several periods and on a period
  // that is closed.
  bool DocNewCheckState();
  // Shows the rows of tab nIndex (1-based): order Fecha, scope its key, the first row; Saldos
  // with the tab's date; OnBrwChange (.T., .T.); the grid refreshed with its record panel.
  void TabIndexsChange(kit::XControl* oSender, int nIndex, int nFromTab) override;
  // Asks with the period's date and figures (funds::CloseQuestion, "No" the default), then
  // closes the period ClosingDate gives (funds::ClosePeriod) and re-evaluates the enabling.
  void GBtnCerrarCajaClick();
  // Enabled while the period it would close has a header that is open.
  bool GBtnCerrarCajaCheckState();
  // The date whose period "Cerrar Caja" closes: dFechaCaja, or on a tab that spans several
  // periods the current row's date while its period is open, else the date of the tab's first
  // open period that holds only its opening amount (funds::FirstOpenOpeningOnly), which has no
  // row to stand on; else the row's date (nothing without a row).
  std::optional<xbase::Date> ClosingDate() const;
  // The pop-up of a right click: "Verificar" and "Verificar hasta posición actual" on the current
  // movement. Nothing on an empty list or past the last row. Answers 0.
  int DBBrowse1RClick();
  // The pop-up, built but not shown (null on an empty list or past the last row).
  std::shared_ptr<kit::XMenu> VerifyMenu();
  // Builds the row of tabs (funds::PeriodTabs) and answers the tab control.
  std::shared_ptr<TTabCtrl> TabIndexs();
  // Verifies movement nReg, or (lTodo) every movement through it (funds::VerifyThrough); then
  // the grid is refreshed.
  void Verificar(uint32_t nReg, bool lTodo);

  // What the totals panel shows, as the panel's texts.
  std::string PanelText(int edit) const;

  // --- funds::MovementDialogHost ---
  std::shared_ptr<TDBFDataSet> MovementsDataSet() override { return oDataSet; }
  std::shared_ptr<TDBFDataSet> ConceptsDataSet() override { return oDBFConceptos; }
  std::shared_ptr<TDBFDataSet> HeadersDataSet() override { return oDBFFondosFijos; }
  std::shared_ptr<TDBFDataSet> ListsDataSet() override { return oDBFMultiOpciones; }
  xbase::Date PeriodDate() const override { return dFechaCaja; }
  std::string FundCode() const override { return cCaja; }
  void RefreshGrid() override;
  void RaiseBrwChange() override { VMaintenance::RaiseBrwChange(true, {}); }
  void ShowTotals(xbase::Date date) override { Saldos(date); }
  void PrintVoucher(uint32_t record) override;
  // Where the voucher's boxes go (the screens' when null); for tests.
  void set_voucher_ui(ScriptUi* ui) { voucher_ui_ = ui; }

 private:
  void BuildTotalsPanel();
  void BuildColumns();
  void ShowHeader(const funds::PeriodHeader& header);
  bool HasCurrentRow() const;
  // Tells a damaged header once per period.
  void TellDamage(const funds::PeriodRead& read);

  ScriptUi* voucher_ui_ = nullptr;
  std::string tab_key_;      // the selected tab's key prefix
  std::string damage_told_;  // the last damaged header told ("<record>/<field>")
};

