/*
 * The format choice dialog: CreateForm builds the list and two buttons and ties the form's and
 * list's events to the handlers registered in Class. The list's OnCreate fills entries_ from the
 * formats folder, and FormInitialize, at OnInitialize, reads those entries to select the script
 * cFileFormat names, so cFileFormat must be set before then. List changes and selection keys call
 * ShowChoiceState, which enables Aceptar only while a script is chosen.
 */
#include "printing/tasignformat.h"

#include <filesystem>

#include "platform/kit/app/font_map.h"
#include "platform/kit/forms/pictures.h"
#include "printing/choice_dialog_parts.h"
#include "printing/commands_vars.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tlistbox.h"
#include "screen/dialogs/msg_controls.h"
#include "shell/shell_controls.h"

using xbase::Value;

TAsignFormat::TAsignFormat() : TForm(Kind::kDialog, Class()) {}

// Built once per process; the method names registered here are those CreateForm passes to
// SetEvent, so renaming either side disconnects the handler.
std::shared_ptr<const xbase::ClassInfo> TAsignFormat::Class() {
  static const auto info = [] {
    xbase::ClassBuilder<TAsignFormat> builder("TASIGNFORMAT", TForm::Class());
    choice_dialog::AddTextMember(builder, "cFileFormat", &TAsignFormat::cFileFormat);
    return builder.Method("FormInitialize", HandlerMethod(&TAsignFormat::FormInitialize))
        .Method("LBPrintersaKeyDown", choice_dialog::KeyDownMethod<TAsignFormat>())
        .Method("FormClose", HandlerMethod(&TAsignFormat::FormClose))
        .Method("LBFormatsCreate", HandlerMethod(&TAsignFormat::LBFormatsCreate))
        .Build();
  }();
  return info;
}

void TAsignFormat::CreateForm() {
  SetCaption(QStringLiteral("Seleccionar Formato de Impresión"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(502, 299);
  widget()->setFont(SansSerif(8));
  SetBackgroundPicture(kit::Picture(QStringLiteral("hFormatos")));
  auto self = shared_from_this();
  SetEvent("OnInitialize", self, "FormInitialize");
  SetEvent("OnClose", self, "FormClose");

  oLBFormats = std::make_shared<TListBox>();
  oLBFormats->SetEvent("OnKeyDown", self, "LBPrintersaKeyDown");
  oLBFormats->SetEvent("OnCreate", self, "LBFormatsCreate");
  oLBFormats->SetEvent("OnChange",
                       choice_dialog::Refresh(std::static_pointer_cast<kit::XForm>(self), [this] { ShowChoiceState(); }));
  oLBFormats->Create(*this);
  oLBFormats->SetBounds(4, 112, 354, 184);
  oLBFormats->widget()->setFont(SansSerif(12));

  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oBtnOk = MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("&Aceptar"), QRect(364, 196, 130, 42), narrow);
  SetButtonPicture(*oBtnOk, QStringLiteral("bCheck_Ok"));
  oBtnCancel = MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"), QRect(364, 248, 130, 42), narrow);
  SetButtonPicture(*oBtnCancel, QStringLiteral("bCheck_X"));
}

void TAsignFormat::LBFormatsCreate() {
  entries_ = printing::FormatChoices(std::filesystem::path(printing::FormatsFolder()));
  choice_dialog::Fill(*oLBFormats, entries_);
}

void TAsignFormat::FormInitialize() {
  // A negative start means cFileFormat names no listed script, and nothing is selected.
  const int start = printing::FormatStartFrom(entries_, cFileFormat);
  if (start >= 0) oLBFormats->Select(start);
  oLBFormats->SetMultiSelect(false);
  ShowChoiceState();
}

Value TAsignFormat::LBPrintersaKeyDown(int nKey, int nFlags) {
  return choice_dialog::SelectionKey(*oLBFormats, nKey, nFlags, [this] { ShowChoiceState(); });
}

void TAsignFormat::ShowChoiceState() {
  // oBtnOk is created after the list, so a refresh that runs before it exists does nothing.
  if (oBtnOk) oBtnOk->SetEnabled(choice_dialog::HasChoice(*oLBFormats));
}
