#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/xbase/value.h"
#include "screen/forms/tform.h"

namespace kit {
class XLabel;
class XPanel;
}  // namespace kit
class QWidget;
class TCheckBox;
class TComboBox;
class TDatePicker;
class TDBFDataSet;
class TGlassBtn;
class TGroupBox;
class TMaskEdit;
class TMemo;
class TRadioMenu;

namespace funds {

// What the movement dialog needs of the fund window that opens it. The window implements it and
// hands itself to the dialog (TCajaMovimiento::SetParent); the dialog borrows it for its life.
class MovementDialogHost {
 public:
  virtual ~MovementDialogHost() = default;

  // The window's own clones, which the dialog shares: the movements (tag Fecha), the concepts
  // (tag FondoFijo), the period headers (tag Fecha) and the free lists (tag Tipo). Open.
  virtual std::shared_ptr<TDBFDataSet> MovementsDataSet() = 0;
  virtual std::shared_ptr<TDBFDataSet> ConceptsDataSet() = 0;
  virtual std::shared_ptr<TDBFDataSet> HeadersDataSet() = 0;
  virtual std::shared_ptr<TDBFDataSet> ListsDataSet() = 0;
  // The window's period date (its dFechaCaja) and fund code (its cCaja, two blanks).
  virtual xbase::Date PeriodDate() const = 0;
  virtual std::string FundCode() const = 0;

  // After every save, in this order: the grid shows the tables again, the window's OnBrwChange
  // is raised, and the totals panel shows the period of `date` (the window's Saldos with that
  // date, which becomes its period date). A failure raises xbase::Error; the dialog reports it.
  virtual void RefreshGrid() = 0;
  virtual void RaiseBrwChange() = 0;
  virtual void ShowTotals(xbase::Date date) = 0;
  // Prints the voucher of movement `record` of the movements dataset (the window's DocReprint of
  // that movement). A failure raises xbase::Error.
  virtual void PrintVoucher(uint32_t record) = 0;
};

}  // namespace funds

// The modal dialog "Movimiento de Fondo Fijo" in which one fund entry is recorded. The first
// entry of a period (no header yet: lInicio) opens it with an amount and a comment only; every
// later entry is an income ("Ingreso") or an expense ("Egreso") against a fund concept, with an
// optional receipt type and beneficiary chosen from lists that "+" extends, and a comment.
// "&Aceptar" saves once (funds::SaveFundEntry), refreshes the window and closes; "&Cancelar" and the
// close box write nothing (entries added with "+" stay). A closed period is refused as the
// dialog shows.
//
// Use (the fund window's DocNew):
//   auto dialog = std::make_shared<TCajaMovimiento>();
//   dialog->SetParent(*this);      // oParent2, the four datasets, cCaja and dFechaCaja
//   dialog->New(shared_from_this());
//   dialog->ShowModal();
// Each control's window carries its component name as its objectName ("oMonto", "oBtnGrabar").
class TCajaMovimiento : public TForm {
 public:
  TCajaMovimiento();
  ~TCajaMovimiento() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // oParent2 becomes `host`, and the datasets, cCaja and dFechaCaja become the host's.
  // requires: called before New; `host` outlives the dialog.
  void SetParent(funds::MovementDialogHost& host);

  void CreateForm() override;
  // oFecha shows dFechaCaja.
  void FechaCreate();
  // Saves the entry once: the amount check first, then funds::SaveFundEntry; after a save the
  // voucher of the new movement prints when "Imprimir Comprobante" is ticked (not for the
  // opening), the window is refreshed and the dialog closes. Every failure is told in a box.
  void BtnGrabarClick();
  // oImprimir is enabled only while the logged-in user is not of the general level; it starts
  // unticked. Answers whether it is enabled.
  bool ImprimirCheckState();
  void CBxConceptoCreate() {}
  // Finds the period's header: lInicio, the balance, the opening state of the controls, and the
  // date the movement will carry ("Fecha:"). A header that cannot be read offers no opening.
  void FormInitialize();
  // The amount edit's exit check: false (after "El Monto no es Válido.") for a negative amount
  // or an expense above the balance shown.
  bool MontoExit();
  // Rebuilds the receipt-type and beneficiary lists for the chosen concept. What "+" added in
  // this dialog goes with the chosen concept (its entries are moved to it), and a chosen entry
  // that the new lists hold stays chosen.
  void CBxConceptoChange();
  // Fills the concept list with the concepts of the chosen kind and chooses the first.
  void RMMovimientoChange();
  // A closed period: "La Caja ya se encuentra Cerrada." and the dialog closes; a damaged header:
  // its box (funds::DamagedHeaderText) and the dialog closes.
  void FormShow();
  // The receipt types ("B") and beneficiaries ("C") of the chosen concept.
  void Combobox1Create();
  void Combobox3Create();
  // "+": asks for a new receipt type (beneficiary), appends it, rebuilds the list and chooses it.
  void GlassBtn1Click();
  void GlassBtn3Click();

  // "Ingreso" (1) or "Egreso" (2) chosen.
  bool IsIncome() const;
  // The balance shown and the amount typed, in cents.
  int64_t BalanceCents() const { return balance_cents_; }
  int64_t AmountCents() const;

  // The fund window's datasets (see funds::MovementDialogHost).
  std::shared_ptr<TDBFDataSet> oDataSet;
  std::shared_ptr<TDBFDataSet> oDBFConceptos;
  std::shared_ptr<TDBFDataSet> oDBFFondosFijos;
  std::shared_ptr<TDBFDataSet> oDBFMultiOpciones;

  std::shared_ptr<kit::XLabel> oLabel5;
  std::shared_ptr<TDatePicker> oFecha;
  std::shared_ptr<TGroupBox> oGroupBox1;
  std::shared_ptr<TMemo> oMemo1;
  std::shared_ptr<TMaskEdit> oMonto;
  std::shared_ptr<kit::XLabel> oLabel3;
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<TGlassBtn> oBtnGrabar;
  std::shared_ptr<TGlassBtn> oButton2;
  std::shared_ptr<TCheckBox> oImprimir;
  std::shared_ptr<kit::XLabel> oLabel6;
  std::shared_ptr<TGroupBox> oGroupBox3;
  std::shared_ptr<TComboBox> oCBxConcepto;
  std::shared_ptr<TMaskEdit> oMaskEdit1;
  std::shared_ptr<kit::XLabel> oLabel8;
  std::shared_ptr<TRadioMenu> oRMMovimiento;
  std::shared_ptr<TGroupBox> oGroupBox4;
  std::shared_ptr<TGroupBox> oGroupBox5;
  std::shared_ptr<TComboBox> oCombobox1;
  std::shared_ptr<TGlassBtn> oGlassBtn1;
  std::shared_ptr<TComboBox> oCombobox3;
  std::shared_ptr<TGlassBtn> oGlassBtn3;

  // True when the period has no header yet: this entry opens it.
  bool lInicio = false;
  // True from the first click on "&Aceptar".
  bool lGrabando = false;
  // The period date and the fund code.
  xbase::Date dFechaCaja;
  std::string cCaja = "  ";
  // The fund window (borrowed), or null.
  funds::MovementDialogHost* oParent2 = nullptr;

 private:
  // The balance edit shows `cents`.
  void ShowBalance(int64_t cents);
  // After a refused amount: the button works again and the amount has the focus.
  void ResumeEditing();
  // Gives the focus to the first enabled control of the Tab walk.
  void FocusFirstField();
  // The fund window's refresh after a save; a failure is told, the entry stays saved.
  void RefreshParent();
  // Prints the voucher of the movement just saved (record `record`) through the fund window; a
  // failure is told, the save stands.
  void PrintSavedVoucher(uint32_t record);
  // The "+" of a list: `type` "B" or "C", `prompt` the input box's, `list` the list it extends.
  void AddListEntry(const char* type, const QString& prompt, TComboBox& list);

  int64_t balance_cents_ = 0;
  // The box of a period header that cannot be read (empty when it reads).
  std::string damage_text_;
  // The controls in the order Tab walks them.
  std::vector<QWidget*> tab_chain_;
  // The list entries "+" appended in this dialog (record numbers of the lists table).
  std::vector<uint32_t> added_entries_;
};
