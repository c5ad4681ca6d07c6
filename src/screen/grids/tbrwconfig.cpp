/*
 * Builds and runs the grid-font dialog. CreateForm lays out the banner, a font list, a size spin
 * box limited to the grid font range, a check box and three buttons. It also hooks Grabar and
 * OnInitialize to member functions through weak handlers. FormInitialize then fills the list and
 * the size from the grid's font or from the saved settings. After the dialog ends with 1, the
 * caller reads the choice back through FaceName and FontSize.
 */
#include "screen/grids/tbrwconfig.h"

#include <QFontComboBox>
#include <QFontInfo>
#include <QPushButton>
#include <QSpinBox>

#include "helpers/vappdata.h"
#include "platform/kit/app/captions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/controls/x_checkbox.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_container.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/browse_views.h"
#include "screen/grids/grid_dialog_parts.h"

TBrwConfig::TBrwConfig() : TForm(Kind::kDialog, Class()) {}

std::shared_ptr<const xbase::ClassInfo> TBrwConfig::Class() {
  static const auto info = xbase::ClassBuilder<TBrwConfig>("TBRWCONFIG", TForm::Class()).Build();
  return info;
}

void TBrwConfig::CreateForm() {
  SetCaption(QStringLiteral("Vistas"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(447, 243);
  // This is the dialog's own font, independent of the grid font being chosen.
  widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));

  oBanner1 = MakeGridDialogBanner(*this, QStringLiteral("Configuración de Vistas"), 50,
                                  kit::MakeFont({QStringLiteral("Arial"), 20}));
  oLabel1 = MakeMsgLabel(*this, QStringLiteral("Fuente:"), QRect(16, 62, 200, 16), Qt::AlignLeft, false);
  oFontComboBox = new QFontComboBox(widget());
  oFontComboBox->setGeometry(16, 80, 260, 24);
  oFontComboBox->setMaxVisibleItems(8);
  oFontComboBox->setCurrentIndex(0);
  oLabel2 = MakeMsgLabel(*this, QStringLiteral("Tamaño Letra:"), QRect(300, 62, 130, 16), Qt::AlignLeft, false);
  oSize = new QSpinBox(widget());
  oSize->setGeometry(300, 80, 80, 24);
  oSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  oSize->setRange(kMinGridFontSize, kMaxGridFontSize);
  // The spin box starts at the lowest size until FormInitialize sets the real one.
  oSize->setValue(kMinGridFontSize);
  oCheckbox1 = kit::CreateControl<kit::XCheckBox>(*this);
  oCheckbox1->SetText(QStringLiteral("Mostrar desgloses"));
  oCheckbox1->SetBounds(16, 124, 200, 20);

  oPanel = kit::CreateControl<kit::XPanel>(*this);
  oPanel->SetBounds(0, 183, 447, 60);
  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oBtnCombiar = kit::CreateControl<kit::XButton>(*oPanel);
  oBtnCombiar->SetText(QStringLiteral("&Esta Sesión"));
  oBtnCombiar->SetBounds(12, 13, 120, 34);
  // Esta Sesión closes with Ok without saving; the caller then applies the font to this grid only.
  oBtnCombiar->set_modal_result(kit::kResultOk);
  obtnGrabar = MakeMsgButton(*oPanel, MsgButtonKind::kAccept, QStringLiteral("&Grabar"), QRect(160, 13, 130, 34), narrow);
  obtnGrabar->set_modal_result(kit::kResultNone);  // ends only once saved
  PutGridDialogPicture(*obtnGrabar, QStringLiteral("bCheck_Ok"));
  oBtnCancel = MakeMsgButton(*oPanel, MsgButtonKind::kCancel, QStringLiteral("&Cerrar"), QRect(302, 13, 130, 34), narrow);
  PutGridDialogPicture(*oBtnCancel, QStringLiteral("bCheck_X"));

  // The handlers hold a weak pointer, so they do not keep the dialog alive and do nothing once it
  // is gone.
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  obtnGrabar->SetEvent("OnClick", GridDialogHandler([weak] {
                         if (auto self = std::static_pointer_cast<TBrwConfig>(weak.lock())) self->btnGrabarClick();
                       }));
  SetEvent("OnInitialize", GridDialogHandler([weak] {
             if (auto self = std::static_pointer_cast<TBrwConfig>(weak.lock())) self->FormInitialize();
           }));
}

void TBrwConfig::FormInitialize() {
  // A grid font wins over the saved settings, which are read only when no grid font was given.
  if (oGridFont) {
    // The family the grid is really drawn with: a requested face this machine lacks is not in
    // the list, and the list's first family would take its place.
    const QFontInfo drawn(*oGridFont);
    oFontComboBox->setCurrentFont(QFont(drawn.family()));
    // The drawn point size may be fractional or outside the spin box's range; ClampGridFontSize
    // brings it into range.
    oSize->setValue(ClampGridFontSize(drawn.pointSizeF()));
    return;
  }
  const xbase::Value size = OptionalSetting("BROWSES_FontSize");
  // Each setting is applied only when present with the right type; a missing one leaves the
  // default.
  if (size.is_number()) oSize->setValue(ClampGridFontSize(size.number()));
  const xbase::Value face = OptionalSetting("BROWSES_FontName");
  // Saved names are code page 1252 text.
  if (face.is_text()) oFontComboBox->setCurrentFont(QFont(kit::FromCp1252(face.text())));
}

void TBrwConfig::btnGrabarClick() {
  // SaveGridFont answers a message on failure and nothing on success; on failure the dialog stays
  // open.
  if (const std::optional<QString> failure = SaveGridFont(FaceName(), FontSize())) {
    VMSGSTOP(*failure);
    return;
  }
  EndModal(kit::kResultOk);
}

QString TBrwConfig::FaceName() const { return oFontComboBox->currentFont().family(); }

// The size passes through ClampGridFontSize like every other size the dialog reads.
int TBrwConfig::FontSize() const { return ClampGridFontSize(oSize->value()); }
