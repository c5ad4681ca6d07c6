#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QString>

#include "platform/xbase/value.h"
#include "screen/forms/tform.h"

class TDataSet;
class TDBBrowse;
class TDBBrwColumn;
class TDBFDataSet;
class TEditBtn;
class TExplorerBar;
class TOptionItem;
class TProgressBar;
class TStatusBar;
class TTabCtrl;
class TTabItem;
namespace kit {
class XButton;
class XControl;
class XMenu;
class XOptionItem;
class XOptionList;
class XReBar;
}  // namespace kit

// The base of every list window over one dataset: the document lists and the catalogues derive
// from it. It lays out nothing itself. A concrete window's layout (CreateForm(bool)) creates the
// controls under the member names below; the framework wires them together: the action list on
// the explorer bar, the index tabs over the list grid, the recycle bin, the filter bar and a
// custom filter, column totals in the grid's footer, bulk changes of the selected rows, the
// printer, format, seek and record panels of the status bar and the saved column view.
//
// Construction (New): CreateForm(true) (the subclass's layout, which raises OnCreate through
// CreateWindow), StatusBar1Create, Initialize, Initialized, the window's OnInitialize, then
// BrowseCreate and OptionsChecks. The window is an MDI child, shown maximised in its frame.
//
// Index tabs: each tab item of oTabIndexs carries in its Cargo how the list is ordered, limited
// and filtered (see TabCargo). A tab whose tag is "Papelera" (declared "Deleted()") is the
// recycle bin: it shows the deleted records, closes the filter bar and sorts by no header.
//
// Status panels, by position: 1 printer, 2 print format, 3 the grid's seek text, 4 the record
// counter. The subclass's Initialize creates them.
//
// Events (raised with the window as the sender): OnBrwChange (lFolderChange,
// lTabChange), OnBrwMenu (oSender), OnSeek (oSender), OnColAccounting (oSender, oDataSet):
// raised with the dataset and the field name, answers the amount to add, OnFolderChange
// (oSender, nIndex, nFromTab), OnChangePrinter (oSender), OnChangeFormat (oSender),
// OnPreTabIndexChange and OnPostTabIndexChange (nIndex, nFromTab). Also OnCreate, raised when
// the layout creates the window.
//
// xbase: the members below by their names (nTag assigns through SetTag), and the methods by
// their names (Initialize, Initialized, SetTag, SetBarFormat, SetBarPrinter, Filter,
// FilterCustom, FilterDo, SubFilterDo, BtnClick, KeyDown, BrowseCreate, BrowseKeyDown, BrwSeek,
// BrwChange, BrwColAccounting, BrowseContextMenu, BrowseCellChange, BrwForceSeek, GetDataRow,
// ColAccounting, StatusBar1Create, BtnExpandClick, BtnContractClick, AddOptionsList,
// OptionsChecks, FolderChange, TabIndexsChange).
class VMaintenance : public TForm {
 public:
  explicit VMaintenance(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~VMaintenance() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // --- Members, in declaration order ---
  bool lFilterBoxes = true;                              // declared; not read
  std::shared_ptr<TDBBrowse> oBrowseActive;              // the grid the filter toggle acts on
  std::shared_ptr<TDataSet> oDataSetActive;              // the dataset the printing windows read
  std::shared_ptr<TDBBrowse> oDBBrowse1;                 // the list grid, on oTabIndexs
  std::shared_ptr<TDBFDataSet> oDataSet;                 // the listed dataset (the window's clone)
  std::vector<std::shared_ptr<TDataSet>> aDataSetV;      // detail datasets edited with the record
  std::shared_ptr<kit::XReBar> oReBar1;                  // layout only
  std::shared_ptr<TTabCtrl> oFolder1;                    // folder; its first page holds the tabs
  std::shared_ptr<TTabItem> oFolderPage1;
  std::shared_ptr<TExplorerBar> oExplorerBar1;           // left, 200 wide
  std::shared_ptr<kit::XOptionList> oOptionList1;        // the action list
  std::shared_ptr<kit::XOptionList> oOptionList2;        // optional second list
  std::shared_ptr<TStatusBar> oStatusBar1;
  std::shared_ptr<TProgressBar> oManttoProgressBar;      // made by Initialized; used by totals
  xbase::Value oRecClipboard;                            // record copied by "Copiar Registro"
  std::shared_ptr<kit::XButton> oHideShowExplorer;       // optional collapse/expand button
  std::shared_ptr<TTabCtrl> oTabIndexs;                  // index tabs over one client area
  // nTag: property, see nTag() / SetTag.
  std::vector<std::string> aTags;                        // the dataset's tag names
  std::string cTagName;                                  // the tag chosen by SetTag
  int nColTag = 1;                                       // declared; not read
  bool lPapelera = false;                                // the recycle-bin tab is active
  bool lIndexed = true;                                  // the active tab's tag exists
  std::shared_ptr<TEditBtn> oFind;                       // optional find edit
  std::vector<xbase::Value> aFolderPages;                // declared; not read
  std::vector<std::shared_ptr<kit::XOptionList>> aOptionList;  // lists OptionsChecks walks
  std::shared_ptr<TOptionItem> oMnntoNewItem, oMnntoCancelItem, oMnntoEditItem, oMnntoQueryItem,
      oMnntoRePrintItem;
  std::shared_ptr<TOptionItem> oMnntoFilterItem, oMnntoQPrintItem, oMnntoQExcelItem;

  int nTag() const { return tag_; }
  // In-cell editing is allowed in the list grid (set by BrowseCreate: a supervisor holding the
  // right to edit catalogue cells).
  bool lEditaDato = false;

  // --- Construction ---
  // The whole construction (see the class comment); `oParent` goes to Initialize, Initialized and
  // the window's owner.
  void New(const std::shared_ptr<kit::XControl>& oParent = nullptr) override;
  // The kit's layout hook: runs CreateForm(true), StatusBar1Create, Initialize and Initialized.
  void CreateForm() final;
  // The concrete window's layout. With lCreate: its caption, size and the names of its OnCreate
  // and OnInitialize handlers, then CreateWindow(); then the parent's CreateForm(false); then
  // the controls under the member names above. The base does nothing but, with lCreate, call
  // CreateWindow.
  virtual void CreateForm(bool lCreate);
  // Stands for the creation of the window: raises OnCreate (once).
  void CreateWindow();

  virtual void Initialize(const std::shared_ptr<kit::XControl>& oParent);
  virtual void Initialized(const std::shared_ptr<kit::XControl>& oParent);
  void TFormOnSize(int nSizeType) { (void)nSizeType; }

  // --- Order, panels ---
  virtual void SetTag(int nTag);
  void SetBarFormat(const xbase::Value& cFormat);
  void SetBarPrinter(const xbase::Value& cPrinter);

  // --- Filters ---
  // A check item's click: with its check mark on, the filter builder (see SetFilterBuilder) and
  // its expression as the dataset's filter; an expression the dataset refuses leaves the former
  // filter, takes the mark off and says "No se pudo aplicar el filtro.". With the mark off the
  // dataset's filter is cleared.
  void FilterCustom(kit::XOptionItem* oSender);
  // Toggles the filter bar of oBrowseActive, else of oDBBrowse1.
  void Filter();
  // `oSender`'s Cargo entry nIndex (1-based): {tag, scope} or a filter text.
  void FilterDo(kit::XComponent& oSender, int nIndex, int nOldIndex);
  void SubFilterDo(kit::XComponent& oSender, int nIndex, int nOldIndex) { FilterDo(oSender, nIndex, nOldIndex); }

  // --- Find edit ---
  void BtnClick(kit::XControl* oSender);
  // Enter (13) outside the bin clicks the edit's button.
  void KeyDown(kit::XControl* oSender, int nKey);

  // --- The list grid ---
  virtual void BrowseCreate(TDBBrowse* oSender);
  // The grid's key handler: an answer of 0 means handled, nil lets the grid handle the key.
  virtual xbase::Value BrowseKeyDown(TDBBrowse* oSender, int nKey, int nFlags);
  // The seek handler; answers whether the dataset found `cSeek`.
  virtual bool BrwSeek(TDBBrowse* oSender, const QString& cSeek);
  // The grid's OnChange: the record panel, OnBrwChange, OptionsChecks.
  void BrwChange();
  // The header pop-up of the column totals, at the mouse.
  void BrwColAccounting(TDBBrwColumn* oSender);
  // The grid's context menu at (nPosX, nPosY) of its data area. The base shows none.
  virtual void BrowseContextMenu(TDBBrowse* oSender, int nPosX, int nPosY);
  // Applies `bSet` (called with the menu item as its argument) to the current record, or to every
  // selected row when more than one is selected, each under a quick edit and written back. The
  // sending item's check mark flips first. A record that cannot be locked, set or written stays as
  // it was; afterwards the warning box "No se pudieron modificar " n " registro(s).". Answers the
  // records changed.
  int BrowseCellChange(const xbase::Value& oSender, const xbase::Value& bSet);
  virtual void BrwForceSeek() {}
  // The text that names the current record in questions; the base answers "".
  virtual QString GetDataRow() { return QString(); }
  // Totals the column into the grid's footer (see ColumnTotal): what OnColAccounting answers when
  // assigned; else, for a column with its own OnGetData, the values the column shows; else its
  // field. Amounts add in whole units of the field's last decimal (cents for two decimals).
  // Answers whether the total was shown; false for a column that offers no total.
  bool ColAccounting(TDBBrwColumn* oSender);
  // Whether "Contabilizar Columna" is offered for the column (true unless switched off, e.g. for
  // a running balance, which does not add up).
  void SetColumnTotal(const TDBBrwColumn* oColumn, bool lTotal);
  bool HasColumnTotal(const TDBBrwColumn* oColumn) const;
  // Makes the filter cell of every filterable column with its own OnGetData (and no FilterEval of
  // its own) filter on the value the column shows: a calculated field of the dataset answers
  // that value for the record being judged (ShownValueFieldName), and the column's FilterEval
  // compares it with the typed text (ShownValueMatches). BrowseCreate runs it.
  void BindShownValueFilters();

  // --- Status bar, explorer bar, option lists ---
  virtual void StatusBar1Create(TStatusBar* oSender);
  void BtnExpandClick(kit::XButton* oSender);
  void BtnContractClick(kit::XButton* oSender);
  void AddOptionsList(std::shared_ptr<kit::XOptionList> oOptionList);
  void OptionsChecks();

  // --- Tab changes (nIndex and nFromTab 1-based) ---
  virtual void FolderChange(kit::XControl* oSender, int nIndex, int nFromTab);
  virtual void TabIndexsChange(kit::XControl* oSender, int nIndex, int nFromTab);

  // --- Helpers for subclasses ---
  // The status bar's panels by position (0-based).
  static constexpr int kPrinterPanel = 0;
  static constexpr int kFormatPanel = 1;
  static constexpr int kSeekPanel = 2;
  static constexpr int kRecordPanel = 3;
  // Adds an action item to `list` (oOptionList1 when null) with its text, image number, click
  // method of this window (bound by name) and enabling method (empty: none).
  std::shared_ptr<TOptionItem> AddOption(const QString& text, int image, const char* click_method,
                                         const char* check_method = "", kit::XOptionList* list = nullptr);
  // The grid's focus, as the enabling rules ask it.
  bool BrowseHasFocus() const;
  // Raises OnBrwChange with the given values (none when both are empty).
  void RaiseBrwChange(std::optional<bool> lFolderChange = {}, std::optional<bool> lTabChange = {});
  // "Registro: n/m" from the grid, after rows were added or removed under it.
  void ShowRecordPanel();

 protected:
  void Closed() override;

 private:
  void SetTagValue(const xbase::Value& value);
  void ApplyGeneralView();
  int tag_ = 1;
  bool window_created_ = false;
  std::vector<const TDBBrwColumn*> no_totals_;
  std::shared_ptr<kit::XControl> parent_;
};

// The custom filter's builder: shown modally over the list window with the dataset's field
// names and their value types (see FilterValueType), it answers the expression built, or nothing
// when the user cancels. Unset (the default), the filter builder dialog vFilter; a test may set
// another, and an empty one brings the dialog back.
using FilterBuilder = std::function<std::optional<std::string>(
    VMaintenance& window, const std::vector<std::string>& fields, const std::vector<char>& types)>;
void SetFilterBuilder(FilterBuilder builder);

// --- The rules that need no window ---

// How an index tab's Cargo orders, limits and filters the list.
struct TabCargo {
  enum class Kind { kNone, kTag, kFilter };
  Kind kind = Kind::kNone;
  std::string tag;                   // kTag
  std::optional<xbase::Value> scope; // kTag with two elements
  std::string filter;                // kTag with three or more elements (third), or kFilter
};
TabCargo ReadTabCargo(const xbase::Value& cargo);

// Applies a tab's Cargo to `dataset`: arrays clear the filter and the scope, order by the tag
// and go to the top; a text clears the scope and filters. Answers whether the tag exists (true
// for a text or nothing). Shows no box for a missing tag when `quiet`.
bool ApplyTabCargo(TDBFDataSet& dataset, const TabCargo& cargo, bool quiet = false);

// Totals `field` over the dataset's records from the top to the end in its current order, scope
// and filter: per record the answer of `amount` when given, else the field's value (anything but
// a number counts 0); `step` runs once per record. The dataset's position, order, filter and
// scopes come back on every path. Raises what `amount` raises, after restoring.
// With `decimals` 0 or more each amount is rounded to that many decimals and they add as whole
// units of the last one (exact for money); with -1 they add as they come.
double ColumnTotal(TDBFDataSet& dataset, std::string_view field, const std::function<double()>& amount = {},
                   const std::function<void()>& step = {}, int decimals = -1);

// The calculated field that answers the value column `position` (1-based) shows.
std::string ShownValueFieldName(int position);
// Whether a shown value passes the text typed into its column's filter cell, read by the value's
// kind: numbers and dates "=" by default, or with a leading "<", "<=", "<>" (numbers), ">", ">="
// followed by the number (date "dd/mm/yyyy"); numbers compare to the sixth decimal. Texts contain
// the typed text (without regard to case); logicals: a text starting with "N" asks for false.
// An empty text lets every value pass. The typed text is only ever a value.
bool ShownValueMatches(const xbase::Value& shown, std::string_view typed);
// Registers VSHOWNFILTER(xShown, cTyped), ShownValueMatches for filter expressions (safe); once.
void RegisterShownValueFilter();

// The printer panel's text of a printer assignment (see SetBarPrinter).
QString PrinterPanelText(const xbase::Value& assignment);
// The format panel's text of a format assignment.
QString FormatPanelText(const xbase::Value& assignment);
// The record panel's text: "Registro: " position "/" count and two blanks.
QString RecordPanelText(uint64_t key_no, uint64_t key_count);

// The settings member that holds the "General" view of a window with `caption`:
// "Vistas_" + caption + "_General"; nullopt when the caption cannot form a member name.
std::optional<std::string> GeneralViewMember(const QString& caption);
// Reads that member's text from the application's settings; nullopt when it is missing or not
// text.
std::optional<QString> ReadGeneralView(const QString& caption);
