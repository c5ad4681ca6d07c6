/*
 * Builds and runs the column-view dialog. CreateForm lays out the controls and wires the edit,
 * list and button handlers through a weak reference to the form. FormInitialize reads cModulo and
 * oBrowse, so both must be set before the dialog's OnInitialize fires. Aplicar copies the selected
 * saved mask into cColVisibles and sets lAplica. Grabar stores cColVisibles under the name typed
 * in "Nuevo:". Edit1Change keeps Grabar enabled only while that name can be stored, and a double
 * click on a list entry copies its name into the edit.
 */
#include "screen/grids/tbrwviews.h"

#include <optional>

#include <QLineEdit>
#include <QListWidget>

#include "helpers/vtoolsstring.h"
#include "platform/kit/app/captions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_checkbox.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/controls/x_listbox.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/grid/x_browse.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/browse_views.h"
#include "screen/grids/grid_dialog_parts.h"

TBrwViews::TBrwViews() : TForm(Kind::kDialog, Class()) {}

std::shared_ptr<const xbase::ClassInfo> TBrwViews::Class() {
  static const auto info = xbase::ClassBuilder<TBrwViews>("TBRWVIEWS", TForm::Class()).Build();
  return info;
}

void TBrwViews::CreateForm() {
  SetCaption(QStringLiteral("Vistas"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(434, 261);
  widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));
  // The closures hold only a weak reference, so they do not keep the form alive; once the form is
  // gone, lock() fails and the handler does nothing.
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  // Turns a member-function pointer into a GridDialogHandler that locks the form before calling
  // it; it is used for the three SetEvent bindings at the end.
  auto on_self = [weak](void (TBrwViews::*action)()) {
    return GridDialogHandler([weak, action] {
      if (auto self = std::static_pointer_cast<TBrwViews>(weak.lock())) (self.get()->*action)();
    });
  };

  oBanner1 = MakeGridDialogBanner(*this, QStringLiteral("Vista de Datos"), 42,
                                  kit::MakeFont({QStringLiteral("Arial Narrow"), 20}));
  oLabel1 = MakeMsgLabel(*this, QStringLiteral("Nuevo:"), QRect(16, 56, 180, 16), Qt::AlignLeft, false);
  oEdit1 = kit::CreateControl<kit::XEdit>(*this);
  oEdit1->SetBounds(16, 74, 180, 22);
  // If the edit's widget is not a QLineEdit, no change signal is connected, and Grabar's state is
  // then set only by FormInitialize and Listbox1DblClick.
  if (auto* line = qobject_cast<QLineEdit*>(oEdit1->widget())) {
    // Because the line edit is the context object, the connection is dropped when that widget is
    // destroyed.
    QObject::connect(line, &QLineEdit::textChanged, line, [weak] {
      if (auto self = std::static_pointer_cast<TBrwViews>(weak.lock())) self->Edit1Change();
    });
  }
  oCBxUsuario = kit::CreateControl<kit::XCheckBox>(*this);
  oCBxUsuario->SetText(QStringLiteral("Aplicar Cambios a Usuario"));
  oCBxUsuario->SetBounds(16, 110, 190, 20);
  oCBxUsuario->widget()->setToolTip(
      QStringLiteral("Aplica la vista sólo al usuario actual, sin afectar todos los demás. "));
  oLabel2 = MakeMsgLabel(*this, QStringLiteral("Vistas Grabadas"), QRect(214, 56, 204, 16), Qt::AlignLeft, false);
  oListbox1 = kit::CreateControl<kit::XListBox>(*this);
  oListbox1->SetBounds(214, 74, 204, 116);
  if (auto* list = qobject_cast<QListWidget*>(oListbox1->widget())) {
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [weak] {
      if (auto self = std::static_pointer_cast<TBrwViews>(weak.lock())) self->Listbox1DblClick();
    });
  }

  oPanel1 = kit::CreateControl<kit::XPanel>(*this);
  oPanel1->SetBounds(0, 201, 434, 60);
  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oAceptar = MakeMsgButton(*oPanel1, MsgButtonKind::kAccept, QStringLiteral("&Aplicar"), QRect(12, 13, 130, 34), narrow);
  oAceptar->set_modal_result(kit::kResultNone);  // AplicarClick ends it
  oAceptar->widget()->setStyleSheet(
      QStringLiteral("QPushButton { color: white; border: 1px solid rgb(0, 0, 128); background:"
                     " qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(192, 192, 192), stop:0.45 rgb(0, 0, 128),"
                     " stop:1 rgb(0, 0, 128)); }"));
  oGlassBtn1 = MakeMsgButton(*oPanel1, MsgButtonKind::kAccept, QStringLiteral("&Grabar"), QRect(152, 13, 130, 34), narrow);
  oGlassBtn1->set_modal_result(kit::kResultNone);  // GrabarClick ends it once saved
  oGlassBtn1->SetDefault(false);
  // Disabled while "Nuevo:" holds no name that can be saved: it must look so.
  oGlassBtn1->widget()->setStyleSheet(oGlassBtn1->widget()->styleSheet() +
                                      QStringLiteral(" QPushButton:disabled { color: rgb(200, 200, 200);"
                                                     " background: rgb(128, 160, 128); border-color: rgb(128, 160, 128); }"));
  PutGridDialogPicture(*oGlassBtn1, QStringLiteral("bOkF12"));
  oSalir = MakeMsgButton(*oPanel1, MsgButtonKind::kCancel, QStringLiteral("&Cerrar"), QRect(292, 13, 130, 34), narrow);
  PutGridDialogPicture(*oSalir, QStringLiteral("bCheckX"));

  // The events are bound only after every control they touch exists; FormInitialize runs through
  // OnInitialize, not from CreateForm.
  oAceptar->SetEvent("OnClick", on_self(&TBrwViews::AplicarClick));
  oGlassBtn1->SetEvent("OnClick", on_self(&TBrwViews::GrabarClick));
  SetEvent("OnInitialize", on_self(&TBrwViews::FormInitialize));
}

void TBrwViews::FormInitialize() {
  // The module name is shown in parentheses, converted from code page 1252; for example, a cModulo
  // of "VENTAS" gives "Vistas Grabadas (VENTAS)".
  oLabel2->SetText(QStringLiteral("Vistas Grabadas (") + kit::FromCp1252(cModulo) + QStringLiteral(")"));
  // Only the views made for a grid of this many columns: a mask is positional.
  aVistas = ViewNames(SavedViewEntries(oBrowse != nullptr ? std::optional<size_t>(oBrowse->aCols().size()) : std::nullopt),
                      cModulo);
  QStringList items;
  for (const std::string& name : aVistas) items.push_back(kit::FromCp1252(name));
  oListbox1->SetItems(items);
  // Sets Grabar's starting state from whatever the edit holds before the user types anything.
  Edit1Change();
}

void TBrwViews::AplicarClick() {
  const int chosen = oListbox1->selected_index();
  // If nothing valid is selected, or ReadViewMask finds no mask, cColVisibles and lAplica stay as
  // they were, yet the dialog still ends with OK; the caller must test lAplica.
  if (chosen >= 0 && size_t(chosen) < aVistas.size()) {
    // The stored name is looked up with surrounding blanks trimmed; the list shows the names as
    // they were read.
    const std::string name(helpers::TrimBlanks(aVistas[size_t(chosen)]));
    if (const std::optional<std::string> mask = ReadViewMask(oCBxUsuario->checked(), cModulo, name)) {
      cColVisibles = *mask;
      lAplica = true;
    }
  }
  EndModal(kit::kResultOk);
}

void TBrwViews::GrabarClick() {
  const std::string name = kit::ToCp1252(oEdit1->text());
  // A name that cannot be stored does nothing, and the dialog stays open.
  if (!IsStorableViewName(name)) return;
  // SaveViewMask answers a message on failure and nothing on success; on failure the message is
  // shown and the dialog stays open so the name can be changed.
  if (const std::optional<QString> failure = SaveViewMask(oCBxUsuario->checked(), cModulo, name, cColVisibles)) {
    VMSGSTOP(*failure);
    return;
  }
  EndModal(kit::kResultOk);
}

// Returns false before oEdit1 exists, so an early call to Edit1Change only disables the button.
bool TBrwViews::GlassBtn1CheckState() const { return oEdit1 && IsStorableViewName(kit::ToCp1252(oEdit1->text())); }

void TBrwViews::Edit1Change() {
  // The edit is connected before oGlassBtn1 is created, so a text change in between is skipped
  // here.
  if (oGlassBtn1) oGlassBtn1->SetEnabled(GlassBtn1CheckState());
}

void TBrwViews::Listbox1DblClick() {
  const int chosen = oListbox1->selected_index();
  if (chosen < 0 || size_t(chosen) >= aVistas.size()) return;
  // SetText may itself fire textChanged; the explicit Edit1Change call also covers an edit whose
  // signal was never connected.
  oEdit1->SetText(kit::FromCp1252(helpers::TrimBlanks(aVistas[size_t(chosen)])));
  Edit1Change();
}
