/*
 * The printer choice dialog. CreateForm builds the multi-selection list, the preview box, the
 * two-digit copies edit and the buttons, and hooks the handlers registered in Class; the list's
 * OnCreate fills entries_ with the printer choices, and FormInitialize, at OnInitialize, reads
 * cPrinter against those entries to set the start selection, preview and copies. On close
 * FormClose joins the selected entries into cPrinterSel. ShowChoiceState keeps Aceptar enabled
 * only while an entry is selected; copies() and preview() read the controls afterwards.
 */
#include "printing/tasignprinter.h"

#include <QLineEdit>
#include <QListWidget>

#include "helpers/printer_assignment.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/key_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/print/printer_catalogue.h"
#include "printing/choice_dialog_parts.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/controls/tmaskedit.h"
#include "screen/dialogs/msg_controls.h"
#include "shell/shell_controls.h"

using xbase::Value;

// cPrinter starts as the assignment joined from an empty printer, true and 1, so FormInitialize
// has something to parse when the caller sets none.
TAsignPrinter::TAsignPrinter()
    : TForm(Kind::kDialog, Class()), cPrinter(helpers::JoinPrinterAssignment("", true, 1)) {}

std::shared_ptr<const xbase::ClassInfo> TAsignPrinter::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TAsignPrinter> builder("TASIGNPRINTER", TForm::Class());
    choice_dialog::AddTextMember(builder, "cPrinterSel", &TAsignPrinter::cPrinterSel);
    choice_dialog::AddTextMember(builder, "cPrinter", &TAsignPrinter::cPrinter);
    return builder.Method("FormInitialize", HandlerMethod(&TAsignPrinter::FormInitialize))
        .Method("LBPrintersaKeyDown", choice_dialog::KeyDownMethod<TAsignPrinter>())
        .Method("FormClose", HandlerMethod(&TAsignPrinter::FormClose))
        .Method("LBPrintersCreate", HandlerMethod(&TAsignPrinter::LBPrintersCreate))
        .Method("LBPrintersDblClick", HandlerMethod(&TAsignPrinter::LBPrintersDblClick))
        .Build();
  }();
  return info;
}

void TAsignPrinter::CreateForm() {
  SetCaption(QStringLiteral("Seleccionar Impresora"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(655, 303);
  widget()->setFont(SansSerif(8));
  SetBackgroundPicture(kit::Picture(QStringLiteral("ihPrint")));
  auto self = shared_from_this();
  SetEvent("OnInitialize", self, "FormInitialize");
  SetEvent("OnClose", self, "FormClose");

  oLBPrinters = std::make_shared<TListBox>();
  // Multi-selection is the default; a caller switching to single selection after New changes what
  // FormClose deselects.
  oLBPrinters->SetMultiSelect(true);
  oLBPrinters->SetEvent("OnKeyDown", self, "LBPrintersaKeyDown");
  oLBPrinters->SetEvent("OnCreate", self, "LBPrintersCreate");
  oLBPrinters->SetEvent("OnDblClick", self, "LBPrintersDblClick");
  oLBPrinters->SetEvent("OnChange",
                        choice_dialog::Refresh(std::static_pointer_cast<kit::XForm>(self), [this] { ShowChoiceState(); }));
  oLBPrinters->Create(*this);
  oLBPrinters->SetBounds(4, 132, 490, 164);
  oLBPrinters->widget()->setFont(SansSerif(12));

  oCBxPreview = kit::CreateControl<TCheckBox>(*this);
  // Wider than the 90 pixels the caption takes in the Windows font, which the substitute
  // font's bold overruns.
  oCBxPreview->SetBounds(508, 132, 130, 18);
  oCBxPreview->SetText(QStringLiteral("Vista Previa"));
  oCBxPreview->widget()->setFont(SansSerif(8, true));

  // As the check box above: room for the substitute font's bold, the edit beside it.
  oLabel1 = MakeMsgLabel(*this, QStringLiteral("Copias:"), QRect(508, 164, 52, 14), Qt::AlignLeft | Qt::AlignVCenter, false);
  oLabel1->widget()->setFont(SansSerif(8, true));
  oLabel1->widget()->setStyleSheet(QStringLiteral("QLabel { color: black; }"));

  oCopies = kit::CreateControl<TMaskEdit>(*this);
  oCopies->SetBounds(562, 160, 54, 20);
  // The picture and a maximum length of 2 keep the edit to two digits; it starts at 1.
  oCopies->SetPicture(QStringLiteral("99"));
  oCopies->SetValue(Value::Integer(1));
  if (auto* line = qobject_cast<QLineEdit*>(oCopies->widget())) {
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->setMaxLength(2);
  }

  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oBtnOk = MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("&Aceptar"), QRect(504, 188, 138, 50), narrow);
  oBtnCancel = MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"), QRect(504, 244, 138, 50), narrow);
}

void TAsignPrinter::LBPrintersCreate() {
  entries_ = printing::PrinterChoices(kit::Printers());
  choice_dialog::Fill(*oLBPrinters, entries_);
}

void TAsignPrinter::FormInitialize() {
  const printing::PrinterStart start = printing::PrinterStartFrom(entries_, cPrinter);
  // Select and SetSelected are both called on the start entry; a negative index selects nothing,
  // while the preview and copies are set either way.
  if (start.selected >= 0) {
    oLBPrinters->Select(start.selected);
    oLBPrinters->SetSelected(start.selected, true);
  }
  oCBxPreview->SetChecked(start.preview);
  oCopies->SetValue(Value::Integer(start.copies));
  ShowChoiceState();
}

Value TAsignPrinter::LBPrintersaKeyDown(int nKey, int nFlags) {
  return choice_dialog::SelectionKey(*oLBPrinters, nKey, nFlags, [this] { ShowChoiceState(); });
}

void TAsignPrinter::FormClose() {
  // The flags are read entry by entry before any deselection, then JoinSelection joins the
  // selected ones in list order.
  std::vector<bool> selected(entries_.size(), false);
  for (size_t index = 0; index < entries_.size(); ++index) selected[index] = oLBPrinters->IsSelected(int(index));
  cPrinterSel = printing::JoinSelection(entries_, selected);
  // Deselecting concerns multi-selection only: a single-selection list keeps its entry to be read.
  if (oLBPrinters->multi_select()) {
    for (size_t index = 0; index < entries_.size(); ++index) {
      if (selected[index]) oLBPrinters->SetSelected(int(index), false);
    }
  }
}

// The current entry is made selected too, Aceptar refreshed, and the modal loop ends with
// kResultOk only when HasChoice holds; with no current entry only the refresh happens.
void TAsignPrinter::LBPrintersDblClick() {
  const int current = oLBPrinters->selected_index();
  if (current >= 0) oLBPrinters->SetSelected(current, true);
  ShowChoiceState();
  if (HasChoice()) EndModal(kit::kResultOk);
}

int TAsignPrinter::copies() const {
  // Commit first so text still being typed counts; a value that is not a number, such as an empty
  // edit, is passed as 0 and CopiesWithin brings it into range.
  oCopies->Commit();
  const Value value = oCopies->value();
  return printing::CopiesWithin(value.is_number() ? value.number() : 0);
}

bool TAsignPrinter::preview() const { return oCBxPreview->checked(); }

bool TAsignPrinter::HasChoice() const { return choice_dialog::HasChoice(*oLBPrinters); }

void TAsignPrinter::ShowChoiceState() {
  // Called from list changes, selection keys, the double click and FormInitialize.
  if (oBtnOk) oBtnOk->SetEnabled(HasChoice());
}
