#pragma once

#include <memory>

#include <optional>

#include <QFont>
#include <QString>

#include "screen/forms/tform.h"

class QFontComboBox;
class QSpinBox;
class TGlassBtn;
namespace kit {
class XBanner;
class XButton;
class XCheckBox;
class XLabel;
class XPanel;
}  // namespace kit

// The grid font dialog (Ctrl+F12 on a grid): "Vistas", a font list and a size from 7 to 20, which
// open on the grid's font (the installed family it is drawn with) or, without a grid, on the
// saved font.
// "&Esta Sesión" ends it with 1 (the caller gives the grid that font); "&Grabar" saves the font
// into the user's settings file and loads it into the settings, then ends with 1, or shows why
// it could not and stays open; "&Cerrar" ends with 2.
class TBrwConfig : public TForm {
 public:
  TBrwConfig();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  std::shared_ptr<kit::XLabel> oLabel1;
  std::shared_ptr<kit::XLabel> oLabel2;
  QSpinBox* oSize = nullptr;  // the size with its up-down arrows (oUpDown1)
  QFontComboBox* oFontComboBox = nullptr;
  std::shared_ptr<TGlassBtn> oBtnCancel;   // "&Cerrar"
  std::shared_ptr<kit::XPanel> oPanel;
  std::shared_ptr<TGlassBtn> obtnGrabar;   // "&Grabar"
  std::shared_ptr<kit::XButton> oBtnCombiar;  // "&Esta Sesión"
  std::shared_ptr<kit::XCheckBox> oCheckbox1;
  std::shared_ptr<kit::XBanner> oBanner1;

  void CreateForm() override;
  // The font of the grid the dialog was opened on; set before New.
  std::optional<QFont> oGridFont;

  // The grid's font, else the saved font and size when the settings hold them.
  void FormInitialize();
  void btnGrabarClick();

  // What the dialog holds.
  QString FaceName() const;
  int FontSize() const;
};
