/*
 * Builds and runs the dialog that records one income or expense of a fixed fund, with its concept,
 * receipt type, beneficiary, amount and comment. SetParent must run first: it hands over the
 * host's movement, concept, header and list datasets, the period date and the fund code, which
 * CreateForm and every handler read. FormInitialize reads the period header to choose between an
 * opening entry and a normal one and to show the balance; FormShow, run once the window is up, may
 * close it. Changing the kind reloads the concepts, which reloads both option lists.
 * BtnGrabarClick validates, saves through funds::SaveFundEntry, may print and refreshes the host.
 */
#include "funds/tcajamovimiento.h"

#include <string_view>

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>

#include "admin/form_parts.h"
#include "funds/fondofijo.h"
#include "funds/fund_entry.h"
#include "funds/fund_money.h"
#include "helpers/verrormanager.h"
#include "helpers/vtoolsstring.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_container.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tdatepicker.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/controls/tmemo.h"
#include "screen/controls/tradiomenu.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/msgedit.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tgroupbox.h"
#include "shell/logged_user.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

// Fourteen characters long, which is why the line edit's maximum length is also 14.
constexpr char kAmountPicture[] = "999,999,999.99";

// Gives a control's window its component name and keeps the Tab key from stopping on it.
template <class T>
void NameControl(const std::shared_ptr<T>& control, const char* name, bool tab_stop = true) {
  QWidget* window = control->widget();
  window->setObjectName(QLatin1String(name));
  // A control with no focus stays so; any other gets ClickFocus, so a click still focuses it while
  // Tab passes it by.
  if (!tab_stop) window->setFocusPolicy(window->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus);
}

std::shared_ptr<kit::XLabel> BoldLabel(kit::XControl& parent, const char* name, const QString& text,
                                       const QRect& bounds) {
  auto label = MakeMsgLabel(parent, text, bounds, Qt::AlignLeft | Qt::AlignVCenter, false);
  label->widget()->setFont(SansSerif(8, true));
  NameControl(label, name);
  return label;
}

std::shared_ptr<TGroupBox> GroupBox(kit::XControl& parent, const char* name, const QString& text,
                                    const QRect& bounds) {
  auto box = kit::CreateControl<TGroupBox>(parent);
  box->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  box->SetText(text);
  box->widget()->setFont(SansSerif(8, true));
  NameControl(box, name);
  return box;
}

// A list inside a group box whose title is bold: the list itself shows the form's font.
std::shared_ptr<TComboBox> DropDownList(kit::XControl& parent, const char* name, const QRect& bounds) {
  auto list = kit::CreateControl<TComboBox>(parent);
  list->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  list->widget()->setFont(SansSerif(8));
  NameControl(list, name);
  return list;
}

std::shared_ptr<TGlassBtn> PlusButton(kit::XControl& parent, const char* name, const QRect& bounds) {
  auto button = kit::CreateControl<TGlassBtn>(parent);
  button->SetText(QStringLiteral("+"));
  button->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  button->widget()->setFont(SansSerif(12, true));
  button->widget()->setFocusPolicy(Qt::NoFocus);
  button->widget()->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; border: 1px solid rgb(0, 0, 128); background: qlineargradient(x1:0, y1:0,"
      " x2:0, y2:1, stop:0 rgb(192, 192, 192), stop:0.45 rgb(0, 0, 128), stop:1 rgb(0, 0, 128)); }"
      " QPushButton:focus { border: 2px dotted white; }"
      " QPushButton:disabled { color: rgb(160, 160, 160); border: 1px solid rgb(160, 160, 160);"
      " background: rgb(224, 224, 224); }"));
  NameControl(button, name);
  return button;
}

std::shared_ptr<TMaskEdit> AmountEdit(kit::XControl& parent, const char* name, const QRect& bounds, const QFont& font) {
  auto edit = kit::CreateControl<TMaskEdit>(parent);
  edit->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  edit->SetPicture(QLatin1String(kAmountPicture));
  // Every amount edit starts at 0 with two decimals.
  edit->SetValue(Value::Number(0, 2));
  edit->widget()->setFont(font);
  if (auto* line = qobject_cast<QLineEdit*>(edit->widget())) {
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->setMaxLength(14);
  }
  NameControl(edit, name);
  return edit;
}

std::string Trimmed(const Value& value) {
  // Any non-text value, such as a nil field, reads as "".
  return value.is_text() ? std::string(xbase::TrimBlanks(value.text())) : std::string();
}

// A concept key as stored: two characters, blank-filled.
std::string StoredKey(const Value& value) {
  // Cut to two characters, then blank-filled: "7" gives "7 ", "ABC" gives "AB", and a non-text
  // value gives two blanks, so an empty concept selection compares as "  ".
  std::string key = value.is_text() ? value.text().substr(0, 2) : std::string();
  key.resize(2, ' ');
  return key;
}

// The concept key the chosen text of the concept list stands for: its first two characters.
std::string ConceptKey(const QString& list_text) { return StoredKey(Value::Text(kit::ToCp1252(list_text.left(2)))); }

}  // namespace

// A dialog-kind form whose handlers are found by name through Class().
TCajaMovimiento::TCajaMovimiento() : TForm(Kind::kDialog, Class()) {}

TCajaMovimiento::~TCajaMovimiento() = default;

std::shared_ptr<const xbase::ClassInfo> TCajaMovimiento::Class() {
  using Self = TCajaMovimiento;
  // The framework calls these handlers by the names given to SetEvent. MontoExit and
  // ImprimirCheckState answer logicals, so their result can accept or refuse the event.
  static const auto info =
      xbase::ClassBuilder<Self>("TCAJAMOVIMIENTO", TForm::Class())
          .Method("FechaCreate", HandlerMethod(&Self::FechaCreate))
          .Method("BtnGrabarClick", HandlerMethod(&Self::BtnGrabarClick))
          .Method("ImprimirCheckState",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<Self&>(self).ImprimirCheckState());
                  })
          .Method("CBxConceptoCreate", HandlerMethod(&Self::CBxConceptoCreate))
          .Method("FormInitialize", HandlerMethod(&Self::FormInitialize))
          .Method("MontoExit",
                  [](xbase::Object& self, std::span<const Value>) {
                    return Value::Logical(static_cast<Self&>(self).MontoExit());
                  })
          .Method("CBxConceptoChange", HandlerMethod(&Self::CBxConceptoChange))
          .Method("RMMovimientoChange", HandlerMethod(&Self::RMMovimientoChange))
          .Method("FormShow", HandlerMethod(&Self::FormShow))
          .Method("Combobox1Create", HandlerMethod(&Self::Combobox1Create))
          .Method("GlassBtn1Click", HandlerMethod(&Self::GlassBtn1Click))
          .Method("Combobox3Create", HandlerMethod(&Self::Combobox3Create))
          .Method("GlassBtn3Click", HandlerMethod(&Self::GlassBtn3Click))
          .Build();
  return info;
}

// Must run before CreateForm: FechaCreate reads dFechaCaja and the lists read these datasets. Only
// a plain pointer to the host is kept, and it is used for printing and refreshing.
void TCajaMovimiento::SetParent(funds::MovementDialogHost& host) {
  oParent2 = &host;
  oDataSet = host.MovementsDataSet();
  oDBFConceptos = host.ConceptsDataSet();
  oDBFFondosFijos = host.HeadersDataSet();
  oDBFMultiOpciones = host.ListsDataSet();
  dFechaCaja = host.PeriodDate();
  cCaja = host.FundCode();
}

void TCajaMovimiento::CreateForm() {
  SetCaption(QStringLiteral("Movimiento de Fondo Fijo"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(643, 479);
  widget()->setFont(SansSerif(8));
  widget()->setObjectName(QStringLiteral("TCajaMovimiento"));
  widget()->setStyleSheet(QStringLiteral("TCajaMovimiento { background: white; }"));
  widget()->setAutoFillBackground(true);
  QPalette white = widget()->palette();
  white.setColor(QPalette::Window, Qt::white);
  widget()->setPalette(white);
  // Every SetEvent below names a method of this object, so the events dispatch to this dialog.
  auto self = shared_from_this();

  oLabel5 = BoldLabel(*this, "oLabel5", QStringLiteral("Fecha:"), QRect(16, 16, 44, 22));
  oFecha = std::make_shared<TDatePicker>();
  oFecha->SetEvent("OnCreate", self, "FechaCreate");
  oFecha->Create(*this);
  oFecha->SetBounds(62, 16, 110, 22);
  NameControl(oFecha, "oFecha", false);
  oFecha->SetEnabled(false);
  // The date is set now as well. The picker stays disabled, so only FormInitialize can move it
  // later.
  FechaCreate();

  oGroupBox1 = GroupBox(*this, "oGroupBox1", QString(), QRect(16, 190, 611, 220));
  oMemo1 = std::make_shared<TMemo>();
  oMemo1->set_multi_line(true);
  oMemo1->Create(*oGroupBox1);
  oMemo1->SetBounds(314, 108, 286, 102);
  oMemo1->widget()->setFont(SansSerif(8));
  NameControl(oMemo1, "oMemo1", false);
  oMonto = AmountEdit(*oGroupBox1, "oMonto", QRect(10, 108, 290, 40), SansSerif(18));
  oMonto->SetEvent("OnExit", self, "MontoExit");
  oLabel3 = BoldLabel(*oGroupBox1, "oLabel3", QStringLiteral("Monto $:"), QRect(10, 86, 120, 20));

  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  oPanel1->SetBounds(0, 419, 643, 60);
  oPanel1->set_align(Align::kBottom);
  NameControl(oPanel1, "oPanel1");
  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oBtnGrabar = MakeMsgButton(*oPanel1, MsgButtonKind::kAccept, QStringLiteral("&Aceptar"), QRect(170, 8, 140, 44), narrow);
  SetButtonPicture(*oBtnGrabar, QStringLiteral("bCheck_Ok"));
  // The save decides when the dialog closes: a refused amount keeps it open.
  oBtnGrabar->set_modal_result(kit::kResultNone);
  oBtnGrabar->SetEvent("OnClick", self, "BtnGrabarClick");
  NameControl(oBtnGrabar, "oBtnGrabar", false);
  oButton2 = MakeMsgButton(*oPanel1, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"), QRect(333, 8, 140, 44), narrow);
  SetButtonPicture(*oButton2, QStringLiteral("bCheckX"));
  NameControl(oButton2, "oButton2", false);

  oImprimir = kit::CreateControl<TCheckBox>(*this);
  oImprimir->SetText(QStringLiteral("Imprimir Comprobante"));
  oImprimir->SetBounds(452, 150, 175, 22);
  NameControl(oImprimir, "oImprimir", false);
  oImprimir->SetEvent("OnCheckState", self, "ImprimirCheckState");
  // Run once at build time, so a general-level user sees the box disabled from the start.
  ImprimirCheckState();

  oLabel6 = BoldLabel(*oGroupBox1, "oLabel6", QStringLiteral("Comentario:"), QRect(314, 86, 120, 20));

  oGroupBox3 = GroupBox(*this, "oGroupBox3", QStringLiteral("Concepto:"), QRect(16, 130, 420, 56));
  oCBxConcepto = DropDownList(*oGroupBox3, "oCBxConcepto", QRect(10, 22, 400, 24));
  oCBxConcepto->SetEvent("OnChange", self, "CBxConceptoChange");

  oMaskEdit1 = AmountEdit(*this, "oMaskEdit1", QRect(387, 14, 240, 48), SansSerif(24, true));
  oMaskEdit1->widget()->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: blue; }"
                                                     " QLineEdit:disabled { color: white; background: blue; }"));
  // The balance is display only: read-only and disabled, with the same blue look in both states.
  if (auto* line = qobject_cast<QLineEdit*>(oMaskEdit1->widget())) line->setReadOnly(true);
  NameControl(oMaskEdit1, "oMaskEdit1", false);
  oMaskEdit1->SetEnabled(false);
  oLabel8 = BoldLabel(*this, "oLabel8", QStringLiteral("Saldo:"), QRect(334, 28, 50, 22));

  oRMMovimiento = kit::CreateControl<TRadioMenu>(*this);
  oRMMovimiento->SetBounds(16, 50, 220, 76);
  oRMMovimiento->SetItems({QStringLiteral("Ingreso"), QStringLiteral("Egreso")});
  oRMMovimiento->widget()->setFont(SansSerif(15, true));
  for (QWidget* choice : oRMMovimiento->widget()->findChildren<QRadioButton*>()) choice->setFont(SansSerif(15, true));
  // Choice 1 is Ingreso; IsIncome counts everything but 2 as income.
  oRMMovimiento->Select(1);
  oRMMovimiento->SetEvent("OnChange", self, "RMMovimientoChange");
  NameControl(oRMMovimiento, "oRMMovimiento");

  oGroupBox4 = GroupBox(*oGroupBox1, "oGroupBox4", QStringLiteral("Tipo de Comprobante"), QRect(10, 18, 290, 60));
  oGroupBox5 = GroupBox(*oGroupBox1, "oGroupBox5", QStringLiteral("Beneficiario:"), QRect(310, 18, 290, 60));
  oCombobox1 = DropDownList(*oGroupBox4, "oCombobox1", QRect(10, 24, 234, 24));
  oGlassBtn1 = PlusButton(*oGroupBox4, "oGlassBtn1", QRect(250, 22, 30, 28));
  oGlassBtn1->SetEvent("OnClick", self, "GlassBtn1Click");
  oCombobox3 = DropDownList(*oGroupBox5, "oCombobox3", QRect(10, 24, 234, 24));
  oGlassBtn3 = PlusButton(*oGroupBox5, "oGlassBtn3", QRect(250, 22, 30, 28));
  oGlassBtn3->SetEvent("OnClick", self, "GlassBtn3Click");

  // Tab walks every control that can be used in reading order, row by row: the kind, the concept
  // and the print choice beside it, the lists with their "+", the amount and the comment, then
  // "Aceptar" and "Cancelar" (the buttons take the focus from the keyboard only, so that a click
  // on them leaves the amount's check alone).
  for (QWidget* button : {oGlassBtn1->widget(), oGlassBtn3->widget(), oBtnGrabar->widget(), oButton2->widget()}) {
    button->setFocusPolicy(Qt::TabFocus);
  }
  oMemo1->widget()->setFocusPolicy(Qt::StrongFocus);
  oImprimir->widget()->setFocusPolicy(Qt::StrongFocus);
  tab_chain_.clear();
  // The radio choices lead the chain, so Tab starts on the kind of movement.
  for (QWidget* choice : oRMMovimiento->widget()->findChildren<QRadioButton*>()) tab_chain_.push_back(choice);
  for (QWidget* window : {oCBxConcepto->widget(), oImprimir->widget(), oCombobox1->widget(), oGlassBtn1->widget(),
                          oCombobox3->widget(), oGlassBtn3->widget(), oMonto->widget(), oMemo1->widget(),
                          oBtnGrabar->widget(), oButton2->widget()}) {
    tab_chain_.push_back(window);
  }
  // Links each neighbour pair: a chain of n widgets takes n-1 calls.
  for (size_t i = 1; i < tab_chain_.size(); ++i) QWidget::setTabOrder(tab_chain_[i - 1], tab_chain_[i]);

  SetEvent("OnInitialize", self, "FormInitialize");
  // The modal loop raises no OnShow: FormShow runs once the window is up, so it may close it.
  admin::OnFirstShow(widget(), [weak = std::weak_ptr<xbase::Object>(self)] {
    // The weak reference lets a dialog that is already gone by its first show do nothing.
    if (auto dialog = std::static_pointer_cast<TCajaMovimiento>(weak.lock())) dialog->FormShow();
  });
}

void TCajaMovimiento::FechaCreate() {
  // The guard covers a call made before the picker exists.
  if (oFecha) oFecha->SetDate(dFechaCaja);
}

bool TCajaMovimiento::ImprimirCheckState() {
  // A general-level user prints no voucher from here.
  const bool allowed = !shell::LoggedUserIsGeneral();
  if (!oImprimir) return allowed;
  // Unchecked before being disabled, so a hidden choice cannot reach the save; BtnGrabarClick
  // checks both checked and enabled.
  if (!allowed && oImprimir->checked()) oImprimir->SetChecked(false);
  oImprimir->SetEnabled(allowed);
  return allowed;
}

// Without a radio menu the movement counts as income; only choice 2 (Egreso) is an expense.
bool TCajaMovimiento::IsIncome() const { return !oRMMovimiento || oRMMovimiento->selected() != 2; }

int64_t TCajaMovimiento::AmountCents() const {
  if (!oMonto) return 0;
  // The edit's text, as the picture shows the value, is read digit for digit.
  oMonto->Commit();
  int64_t cents = 0;
  // Text that ParseAmountText rejects counts as 0 cents, and MontoExit lets 0 pass.
  return funds::ParseAmountText(kit::ToCp1252(oMonto->text()), cents) ? cents : 0;
}

void TCajaMovimiento::FormInitialize() {
  funds::PeriodRead read;
  // With no open header table, the read stays default-built.
  if (oDBFFondosFijos && oDBFFondosFijos->lOpen()) read = funds::ReadPeriodHeader(*oDBFFondosFijos, dFechaCaja);
  damage_text_.clear();
  if (read.damaged()) {
    // No opening over a header that exists but cannot be read: FormShow tells it and closes.
    damage_text_ = funds::DamagedHeaderText(read);
    // A damaged header blocks saving twice: the button is disabled here, and BtnGrabarClick
    // returns while damage_text_ is set.
    lInicio = false;
    ShowBalance(0);
    oBtnGrabar->SetEnabled(false);
    return;
  }
  // No header for the period means this entry opens it, starting from a balance of 0.
  lInicio = !read.found();
  ShowBalance(lInicio ? 0 : read.header.balance_cents());
  // The date the movement will carry: never before the period's latest movement.
  if (!lInicio && oFecha && oDataSet && oDataSet->lOpen()) oFecha->SetDate(funds::MovementDate(*oDataSet, dFechaCaja));
  if (lInicio) {
    // An opening entry is always Ingreso. RMMovimientoChange still fills the income concepts
    // before the kind, the concept, the lists and their "+" buttons are locked.
    oRMMovimiento->Select(1);
    RMMovimientoChange();
    oRMMovimiento->SetEnabled(false);
    oCBxConcepto->SetEnabled(false);
    oCombobox1->SetEnabled(false);
    oCombobox3->SetEnabled(false);
    oGlassBtn1->SetEnabled(false);
    oGlassBtn3->SetEnabled(false);
    return;
  }
  RMMovimientoChange();
}

void TCajaMovimiento::FormShow() {
  // A damage found in FormInitialize is shown only now, because ending the modal loop needs the
  // window up.
  if (!damage_text_.empty()) {
    VMSGSTOP(kit::FromCp1252(damage_text_));
    EndModal(kit::kResultCancel);
    return;
  }
  if (oDBFFondosFijos && oDBFFondosFijos->lOpen()) {
    // The header is read again here, so a period closed since FormInitialize is refused before any
    // typing.
    const funds::PeriodRead read = funds::ReadPeriodHeader(*oDBFFondosFijos, dFechaCaja);
    if (read.found() && read.header.closed) {
      VMSGSTOP(QStringLiteral("La Caja ya se encuentra Cerrada."));
      EndModal(kit::kResultCancel);
      return;
    }
  }
  FocusFirstField();
}

void TCajaMovimiento::FocusFirstField() {
  // The styles mark the focused control only after a move by keyboard: this dialog is worked
  // from the keyboard, so its focus shows from the start, wherever it goes.
  widget()->setAttribute(Qt::WA_KeyboardFocusChange);
  // The first control of the Tab walk that can take the focus, of the two kinds the one chosen;
  // an entry starts from what it records, never from the print choice.
  for (QWidget* window : tab_chain_) {
    // Of the radio choices, only the checked one may take the focus. In an opening entry the kind,
    // concept, lists and "+" buttons are disabled and the print box is skipped, so the amount gets
    // the focus.
    auto* choice = qobject_cast<QRadioButton*>(window);
    if (!window->isEnabled() || !window->isVisibleTo(widget()) || (choice != nullptr && !choice->isChecked()) ||
        window == oImprimir->widget()) {
      continue;
    }
    window->setFocus(Qt::TabFocusReason);
    return;
  }
}

void TCajaMovimiento::ShowBalance(int64_t cents) {
  balance_cents_ = cents;
  // Shown as a number with two decimals: 12345 cents shows as 123.45.
  oMaskEdit1->SetValue(Value::Number(double(cents) / 100.0, 2));
}

bool TCajaMovimiento::MontoExit() {
  const int64_t amount = AmountCents();
  // A negative amount is always refused. An expense is refused when it exceeds the balance: with a
  // balance of 10000 and an amount of 15000, the remainder is -5000 and the amount is refused. An
  // expense equal to the balance leaves 0 and passes. Income of 0 passes.
  if (amount < 0 || (!IsIncome() && BalanceCents() - amount < 0)) {
    VMSGSTOP(QStringLiteral("El Monto no es Válido."));
    return false;
  }
  return true;
}

void TCajaMovimiento::RMMovimientoChange() {
  QStringList entries;
  if (oDBFConceptos && oDBFConceptos->lOpen()) {
    // Concepts are kept only when their trimmed MOVTO is "I" for income or "E" for expense.
    const std::string kind = IsIncome() ? "I" : "E";
    kit::XDataSet& concepts = oDBFConceptos->engine();
    // The FondoFijo order decides the order of the list.
    oDBFConceptos->OrdSetFocus(Value::Text("FondoFijo"));
    for (concepts.GoTop(); !concepts.Eof(); concepts.Skip()) {
      if (Trimmed(concepts.FieldGet("MOVTO")) != kind) continue;
      std::string description = Trimmed(concepts.FieldGet("DESCRIP"));
      // resize pads or cuts to 20 characters: "Gasolina" gets 12 blanks, and a longer description
      // loses its tail.
      description.resize(20, ' ');
      // An entry reads like "01: " plus the padded description; ConceptKey later takes back its
      // first two characters.
      entries.push_back(kit::FromCp1252(StoredKey(concepts.FieldGet("CLAVE")) + ": " + description));
    }
  }
  oCBxConcepto->SetItems(entries);
  // An empty list selects nothing (-1), and CBxConceptoChange then works with the blank key "  ".
  oCBxConcepto->Select(entries.isEmpty() ? -1 : 0);
  CBxConceptoChange();
}

void TCajaMovimiento::CBxConceptoChange() {
  const std::string concept_key = ConceptKey(oCBxConcepto->selected_text());
  // Only records this dialog added are touched.
  if (!added_entries_.empty() && oDBFMultiOpciones && oDBFMultiOpciones->lOpen()) {
    // An entry added before the concept was chosen belongs to the concept chosen at last.
    kit::XDataSet& lists = oDBFMultiOpciones->engine();
    for (uint32_t record : added_entries_) {
      lists.GoTo(record);
      // Records past the end, or already holding the key, are skipped. A record that cannot be
      // edited stays as it is, and a failed update is cancelled.
      if (lists.Eof() || StoredKey(lists.FieldGet("CONCEPTO")) == concept_key) continue;
      if (!lists.Edit(true)) continue;
      lists.FieldPut("CONCEPTO", Value::Text(concept_key));
      if (!lists.Update()) lists.Cancel();
    }
  }
  // The selections are kept by text and looked up again after the reload. Index 0 is the empty
  // entry, already selected, and a text missing from the new concept's list (-1) also leaves the
  // empty entry.
  const QString receipt = oCombobox1->selected_text();
  const QString beneficiary = oCombobox3->selected_text();
  Combobox1Create();
  Combobox3Create();
  if (const int index = oCombobox1->items().indexOf(receipt); index > 0) oCombobox1->Select(index);
  if (const int index = oCombobox3->items().indexOf(beneficiary); index > 0) oCombobox3->Select(index);
}

namespace {

// The trimmed entries of type `type` that belong to `concept_key`, in the table's order, after an
// empty entry.
QStringList ListEntries(TDBFDataSet* lists, const std::string& type, const std::string& concept_key) {
  // The leading empty entry means index 0 stands for no choice.
  QStringList entries{QString()};
  if (lists == nullptr || !lists->lOpen()) return entries;
  lists->OrdSetFocus(Value::Text("Tipo"));
  // The scope limits the walk to one TIPO and is cleared before returning, so other readers of the
  // host's list table see all of it again.
  lists->SetScope(Value::Text(type));
  kit::XDataSet& table = lists->engine();
  for (table.GoTop(); !table.Eof(); table.Skip()) {
    if (StoredKey(table.FieldGet("CONCEPTO")) != concept_key) continue;
    entries.push_back(kit::FromCp1252(Trimmed(table.FieldGet("DESCRIP"))));
  }
  lists->ClearScope();
  return entries;
}

}  // namespace

void TCajaMovimiento::Combobox1Create() {
  oCombobox1->SetItems(ListEntries(oDBFMultiOpciones.get(), "B", ConceptKey(oCBxConcepto->selected_text())));
  oCombobox1->Select(0);
}

void TCajaMovimiento::Combobox3Create() {
  oCombobox3->SetItems(ListEntries(oDBFMultiOpciones.get(), "C", ConceptKey(oCBxConcepto->selected_text())));
  oCombobox3->Select(0);
}

void TCajaMovimiento::GlassBtn1Click() {
  AddListEntry("B", QStringLiteral("Ingrese Nuevo Tipo de Comprobante: "), *oCombobox1);
}

void TCajaMovimiento::GlassBtn3Click() {
  AddListEntry("C", QStringLiteral("Ingrese Nuevo Beneficiario: "), *oCombobox3);
}

void TCajaMovimiento::AddListEntry(const char* type, const QString& prompt, TComboBox& list) {
  // Fifty blanks give the edit its width, and the "@!" picture turns what is typed to upper case.
  Value value = Value::Text(std::string(50, ' '));
  const bool accepted = MSGEDIT(QStringLiteral("Fondo Fijo"), prompt, value, QString(), false, false, QStringLiteral("@!"));
  const std::string typed = accepted && value.is_text() ? value.text() : std::string();
  // The trimmed text decides whether to add and what to select; the untrimmed text is what is
  // stored.
  const std::string wanted(helpers::TrimBlanks(typed));
  // Blanks alone add nothing: an empty entry is already first in every list.
  if (!wanted.empty() && oDBFMultiOpciones && oDBFMultiOpciones->lOpen()) {
    kit::XDataSet& lists = oDBFMultiOpciones->engine();
    bool written = lists.AddNew();
    if (written) {
      lists.FieldPut("TIPO", Value::Text(type));
      lists.FieldPut("DESCRIP", Value::Text(typed));
      // The new entry belongs to the concept selected now; CBxConceptoChange moves it if the
      // concept changes later.
      lists.FieldPut("CONCEPTO", Value::Text(ConceptKey(oCBxConcepto->selected_text())));
      written = lists.Update();
      // The record number is kept so that a later concept change can move this entry.
      if (written) added_entries_.push_back(lists.RecNo());
    }
    // A failed AddNew or Update is cancelled, and the table's last error is shown.
    if (!written) {
      lists.Cancel();
      VMSGSTOP(QStringLiteral("Se Registró un Error: \r\n") + kit::FromCp1252(lists.last_error()));
    }
  }
  // The list is reloaded even when nothing was added, for example after a blank entry or a
  // cancelled edit.
  if (&list == oCombobox1.get()) {
    Combobox1Create();
  } else {
    Combobox3Create();
  }
  const QString chosen = kit::FromCp1252(wanted);
  int index = 0;
  // Selects the first entry that starts with the trimmed text: typing " PAPELERIA " finds an entry
  // "PAPELERIA". With no match, or with empty text, index 0 (the empty entry) is selected.
  for (int i = 0; i < list.items().size() && !chosen.isEmpty(); ++i) {
    if (list.items()[i].startsWith(chosen)) {
      index = i;
      break;
    }
  }
  list.Select(index);
  if (list.widget()) list.widget()->setFocus();
}

void TCajaMovimiento::BtnGrabarClick() {
  // lGrabando keeps a second click from starting another save, and a damaged header never saves.
  if (lGrabando || !damage_text_.empty()) return;
  lGrabando = true;
  // The button stays disabled during the save; every path that keeps the dialog open re-enables it
  // through ResumeEditing.
  oBtnGrabar->SetEnabled(false);
  // The mouse leaves the amount without an exit check: the buttons take no focus.
  if (!MontoExit()) {
    ResumeEditing();
    return;
  }
  funds::FundEntry entry;
  entry.date = dFechaCaja;
  entry.caja = cCaja;
  entry.opening = lInicio;
  entry.income = IsIncome();
  entry.amount_cents = AmountCents();
  entry.concept_text = kit::ToCp1252(oCBxConcepto->selected_text());
  entry.receipt_type = kit::ToCp1252(oCombobox1->selected_text());
  entry.beneficiary = kit::ToCp1252(oCombobox3->selected_text());
  entry.comment = kit::ToCp1252(oMemo1->text());

  funds::SaveResult result;
  // Tables missing or closed at save time give a message and close the dialog.
  if (!oDBFFondosFijos || !oDataSet || !oDBFFondosFijos->lOpen() || !oDataSet->lOpen()) {
    result.message = "Error al Grabar Fondo Fijo";
    result.close_dialog = true;
  } else {
    // An error raised during the save becomes a stop message naming it and closes the dialog, so
    // nothing is raised past this handler.
    xbase::GuardedStep([&] { result = funds::SaveFundEntry(*oDBFFondosFijos, *oDataSet, entry); },
                       [&](const xbase::ErrorRef& error) {
                         result = funds::SaveResult();
                         result.message = "Se Registr\xF3 un Error: \r\n" + ERRORCATCH(Value::FromObject(error)) +
                                          "\r\nReportelo a su Administrador de Sistema.\r\nProceso Abortado.";
                         result.close_dialog = true;
                       });
  }

  if (result.outcome == funds::SaveOutcome::kSaved) {
    // A voucher prints only when the save answered a record number and the box is both checked and
    // enabled.
    if (result.movement_record != 0 && oImprimir && oImprimir->checked() && oImprimir->enabled()) {
      PrintSavedVoucher(result.movement_record);
    }
    // The host is refreshed before the dialog ends with OK.
    RefreshParent();
    EndModal(kit::kResultOk);
    return;
  }
  // A wait the user gave up: nothing was written and nothing more is said.
  if (result.outcome == funds::SaveOutcome::kGivenUp) {
    ResumeEditing();
    return;
  }
  VMSGSTOP(kit::FromCp1252(result.message));
  // The save result decides on its own whether the host is refreshed and whether the dialog
  // closes.
  if (result.refresh_window) RefreshParent();
  if (result.close_dialog) {
    EndModal(kit::kResultCancel);
    return;
  }
  // Refused for its amount: the balance as the save read it, and "&Aceptar" may be pressed again.
  if (!lInicio) ShowBalance(result.balance_cents);
  ResumeEditing();
}

void TCajaMovimiento::ResumeEditing() {
  lGrabando = false;
  oBtnGrabar->SetEnabled(true);
  // The focus goes back to the amount, the field a refusal is most likely about.
  if (oMonto->widget()) oMonto->widget()->setFocus();
}

void TCajaMovimiento::PrintSavedVoucher(uint32_t record) {
  // With no host, nothing is printed.
  if (oParent2 == nullptr) return;
  xbase::GuardedStep([&] { oParent2->PrintVoucher(record); },
                     [&](const xbase::ErrorRef& error) {
                       // The entry is in the tables: saying "Proceso Abortado." would have it entered twice.
                       VMSGSTOP(QStringLiteral("El movimiento se grabó, pero no se pudo imprimir el comprobante:\r\n") +
                                kit::FromCp1252(ERRORCATCH(Value::FromObject(error))));
                     });
}

// Refreshes the host's grid, raises its browse change and recomputes the totals for the period
// date. An error is shown as a message and not raised.
void TCajaMovimiento::RefreshParent() {
  if (oParent2 == nullptr) return;
  xbase::GuardedStep(
      [&] {
        oParent2->RefreshGrid();
        oParent2->RaiseBrwChange();
        oParent2->ShowTotals(dFechaCaja);
      },
      [&](const xbase::ErrorRef& error) {
        // The entry is in the tables: saying "Proceso Abortado." would have it entered twice.
        VMSGSTOP(QStringLiteral("El movimiento se grabó, pero no se pudo actualizar la ventana:\r\n") +
                 kit::FromCp1252(ERRORCATCH(Value::FromObject(error))));
      });
}
