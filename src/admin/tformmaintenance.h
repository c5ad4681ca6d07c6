#pragma once

#include <memory>
#include <string_view>

#include <QString>

#include "screen/data/tdatasource.h"
#include "screen/forms/tform.h"

class TGlassBtn;
class TListBox;
class TMemo;
class TProgressBar;
class vIndex;
namespace kit {
class XBanner;
class XGroupBox;
class XLabel;
class XPanel;
}  // namespace kit

// The base window of the table work (normalisation, reindexing): the product's tables to choose
// from (the descriptions of CARGAINDICES, called by name; Params only with lParams), a log, a
// progress bar, and an action that calls DoAction for each chosen table in list order and
// deselects those it answers true for; entries left selected afterwards are unfinished.
//
// While it is open every shared table of AppData is closed; they open again when it closes. It
// cannot be closed while the action runs (lWorking). Nothing is touched while other users are
// logged in: the interactive window disables its action and says so; the unattended one
// (lAutoNormalize: select all, run, close) writes a debug line and leaves the entries selected.
//
// Subclasses set their texts in FormInitialize and then call the base's.
//
// xbase members: aItems, lWorking, lParams, lAutoNormalize; methods SetIndexFromDBF(cDBF).
class TFormMaintenance : public TForm {
 public:
  explicit TFormMaintenance(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Builds the window unless the table work is refused (the user's right, this station's own
  // open windows: admin::TableWorkMayOpen); a refused window stays unbuilt, its ShowModal
  // answers at once and refused() is true.
  void New(const std::shared_ptr<kit::XControl>& parent = nullptr) override;
  bool refused() const { return refused_; }
  void CreateForm() override;
  void Closed() override;

  // Work on one table; true when it is done (its entry is then deselected). The base does
  // nothing and answers false.
  virtual bool DoAction(vIndex& oDbFile);

  void btnTodosClick();
  void btnNingunoClick();
  void btnReindexClick();
  // Selects only the entry of that table (any case).
  void SetIndexFromDBF(std::string_view cDBF);
  // MKREINDEX with the declaration, the data source (AppData:oDataSource when null) and the
  // window's progress bar when `with_progress`. Raises what MKREINDEX raises.
  void Reindex(const vIndex& oDbFile, std::shared_ptr<TDataSource> source = nullptr, bool with_progress = true);

  // Appends text (code page 1252) to the log.
  void Log(std::string_view text);
  QString LogText() const;
  // The declaration shown at that list position.
  vIndex* Item(int index) const;
  int ItemCount() const;
  bool IsSelected(int index) const;

  bool working() const;
  bool auto_normalize() const;
  void set_auto_normalize(bool automatic);
  bool with_params() const;
  void set_with_params(bool with_params);

  std::shared_ptr<kit::XLabel> oLabel1;
  std::shared_ptr<TGlassBtn> obtnCerrar;
  std::shared_ptr<kit::XGroupBox> oGroupBox1;
  std::shared_ptr<TGlassBtn> obtnTodos;
  std::shared_ptr<TGlassBtn> obtnNinguno;
  std::shared_ptr<TGlassBtn> obtnReindex;
  std::shared_ptr<TProgressBar> opbIndex;
  std::shared_ptr<TMemo> olblFicActual;
  std::shared_ptr<kit::XPanel> oPanel1;
  std::shared_ptr<TListBox> oLBFicheros;
  std::shared_ptr<kit::XBanner> oBanner1;

 protected:
  // Called at the end of the layout. Subclasses set caption, banner and action texts first.
  virtual void FormInitialize();
  // The right that opens the window and its name in the refusal; the base needs none.
  virtual int TableRight() const { return 0; }
  virtual QString TableTitle() const { return QStringLiteral("Mantenimiento de Archivos"); }
  // Fills aItems and the list from the product's index list.
  void LBFicherosCreate();

 private:
  void FormShow();
  void SetWorking(bool working);
  bool closed_tables_ = false;
  bool refused_ = false;
};
