#pragma once

#include <memory>
#include <string>
#include <vector>

#include "screen/forms/tform.h"

class TGlassBtn;
namespace kit {
class XBanner;
class XBrowse;
class XCheckBox;
class XEdit;
class XLabel;
class XListBox;
class XPanel;
}  // namespace kit

// The column view dialog (Ctrl+F11 on a grid). The grid gives cModulo (the module of its window)
// and cColVisibles (its mask). The list shows the saved views of the module (see
// SavedViewEntries and ViewNames). "&Aplicar" reads the chosen view's mask into cColVisibles,
// sets lAplica and ends with 1; "&Grabar" (enabled while "Nuevo:" holds a name that can be
// stored) saves the grid's mask under the new name and ends with 1, or shows why it could not
// and stays open; "&Cerrar" ends with 2. "Aplicar Cambios a Usuario" ticked reads and saves the
// user's settings file, else the application INI. Texts are code-page-1252 bytes.
class TBrwViews : public TForm {
 public:
  TBrwViews();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<TGlassBtn> oAceptar;  // "&Aplicar"
  std::shared_ptr<TGlassBtn> oSalir;    // "&Cerrar"
  std::shared_ptr<kit::XListBox> oListbox1;
  std::shared_ptr<kit::XEdit> oEdit1;
  std::shared_ptr<kit::XLabel> oLabel1;
  std::shared_ptr<kit::XCheckBox> oCBxUsuario;
  kit::XBrowse* oBrowse = nullptr;  // the grid that opened the dialog (borrowed)
  std::shared_ptr<TGlassBtn> oGlassBtn1;  // "&Grabar"
  std::shared_ptr<kit::XBanner> oBanner1;
  std::shared_ptr<kit::XLabel> oLabel2;

  std::vector<std::string> aVistas;
  bool lAplica = false;
  std::string cModulo;
  std::string cColVisibles;

  void CreateForm() override;
  void FormCreate() {}
  void FormInitialize();
  void GrabarClick();
  void AplicarClick();
  // Whether "&Grabar" may be pressed.
  bool GlassBtn1CheckState() const;
  void Edit1Change();
  void Listbox1DblClick();
};
