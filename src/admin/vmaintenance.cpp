/*
 * The base list window: an MDI child with a main grid over a DBF dataset, option lists in an
 * explorer bar, folder and index tabs, and a status bar with printer, format, seek and record
 * panels. Class() exposes members and methods to xbase by name, and events and option items are
 * connected through those same names. New stores the parent, then styles the main grid and
 * refreshes item states. CreateForm creates the window once, which raises OnCreate, and then runs
 * the Initialize hook followed by Initialized, which adds the common items and connects the grid,
 * folder and tabs. Grid, folder and tab changes all lead to OptionsChecks and OnBrwChange.
 */
#include "admin/vmaintenance.h"

#include <QApplication>
#include <QIcon>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "helpers/verrormanager.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_button.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_imagelist.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "reports/vbrowse2excel.h"
#include "reports/vbrowse2printer.h"
#include "screen/controls/teditbtn.h"
#include "screen/controls/tprogressbar.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/browse_views.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"

using xbase::Value;

namespace {

// The explorer bar's expanded and contracted widths; its height is the same in both states.
constexpr int kExplorerWidth = 200;
constexpr int kExplorerNarrowWidth = 60;
constexpr int kExplorerHeight = 598;

template <class T>
Value ObjectOrNil(const std::shared_ptr<T>& object) {
  return object ? Value::FromObject(object) : Value();
}

// Answers null when the index is out of range, the argument is not an object, or it is of another
// type.
template <class T>
T* ObjectArg(std::span<const Value> args, size_t index) {
  if (index >= args.size() || !args[index].is_object()) return nullptr;
  return dynamic_cast<T*>(&args[index].object());
}

// Non-numbers and missing arguments give fallback. Numbers are truncated, so 2.7 becomes 2.
int IntArg(std::span<const Value> args, size_t index, int fallback = 0) {
  return index < args.size() && args[index].is_number() ? static_cast<int>(args[index].number()) : fallback;
}

template <class T>
std::shared_ptr<T> ObjectFrom(const Value& value) {
  if (!value.is_object()) return nullptr;
  return std::dynamic_pointer_cast<T>(value.object_ref());
}

// Opens the dialog T modally with the list window as its owner.
template <class T>
void OpenModalOver(const std::shared_ptr<VMaintenance>& window) {
  // The dialog gets the window as its owner through New before it is shown modally.
  auto dialog = std::make_shared<T>();
  dialog->New(window);
  dialog->ShowModal();
}

// Writes a failed guarded step of the window to the debug output.
void DebugError(std::string_view heading, const xbase::ErrorRef& error) {
  os::DebugOutput(std::string(heading) + ERRORCATCH(Value::FromObject(error)));
}

// Runs a step so that an error is written to the debug output under heading instead of
// propagating.
void Guarded(std::string_view heading, const std::function<void()>& step) {
  xbase::GuardedStep(step, [&](const xbase::ErrorRef& error) { DebugError(heading, error); });
}

// Each name serves as both the image's key and the picture to load.
void LoadImages(kit::XImageList& list, std::initializer_list<const char*> names) {
  for (const char* name : names) list.Add(QString::fromLatin1(name), kit::PictureIcon(QString::fromLatin1(name)));
}

// A method registered under `name` that calls `call` with the window.
using Call = std::function<Value(VMaintenance&, std::span<const Value>)>;

}  // namespace

// Every maintenance window is created as an MDI child form.
VMaintenance::VMaintenance(std::shared_ptr<const xbase::ClassInfo> info) : TForm(Kind::kMdiChild, std::move(info)) {}

VMaintenance::~VMaintenance() = default;

std::shared_ptr<const xbase::ClassInfo> VMaintenance::Class() {
  using Self = VMaintenance;
  using xbase::MemberType;
  // Builds a get/set pair that maps a bool member to an xbase logical value.
  auto logical = [](bool Self::*member) {
    return std::make_pair(std::function<Value(const Self&)>([member](const Self& self) { return Value::Logical(self.*member); }),
                          std::function<void(Self&, const Value&)>([member](Self& self, const Value& v) { self.*member = v.logical(); }));
  };
  auto object = [](auto member) {
    return std::function<Value(const Self&)>([member](const Self& self) { return ObjectOrNil(self.*member); });
  };
  // The static_cast assumes that every object using this class info is a VMaintenance.
  auto method = [](Call call) {
    return xbase::MethodFunction([call](xbase::Object& self, std::span<const Value> args) {
      return call(static_cast<Self&>(self), args);
    });
  };
  auto [filter_boxes_get, filter_boxes_set] = logical(&Self::lFilterBoxes);
  auto [papelera_get, papelera_set] = logical(&Self::lPapelera);
  auto [indexed_get, indexed_set] = logical(&Self::lIndexed);
  // Built once, on the first call. A nullptr setter makes the property read-only for scripts.
  static const auto info =
      xbase::ClassBuilder<Self>("VMAINTENANCE", TForm::Class())
          .Property("lFilterBoxes", MemberType::kLogical, filter_boxes_get, filter_boxes_set)
          .Property("oBrowseActive", MemberType::kAny, object(&Self::oBrowseActive),
                    [](Self& self, const Value& v) { self.oBrowseActive = ObjectFrom<TDBBrowse>(v); })
          .Property("oDataSetActive", MemberType::kAny, object(&Self::oDataSetActive),
                    [](Self& self, const Value& v) { self.oDataSetActive = ObjectFrom<TDataSet>(v); })
          .Property("oDBBrowse1", MemberType::kAny, object(&Self::oDBBrowse1), nullptr)
          .Property("oDataSet", MemberType::kAny, object(&Self::oDataSet),
                    [](Self& self, const Value& v) { self.oDataSet = ObjectFrom<TDBFDataSet>(v); })
          .Property("aDataSetV", MemberType::kAny,
                    [](const Self& self) {
                      // Null datasets appear as nil in the script's array.
                      Value list = Value::NewArray();
                      for (const auto& dataset : self.aDataSetV) list.array().push_back(ObjectOrNil(dataset));
                      return list;
                    },
                    [](Self& self, const Value& v) {
                      // The list is always cleared. A value that is not an array leaves it empty,
                      // and items that are not TDataSet objects are dropped.
                      self.aDataSetV.clear();
                      if (!v.is_array()) return;
                      for (const Value& item : v.array()) {
                        if (auto dataset = ObjectFrom<TDataSet>(item)) self.aDataSetV.push_back(dataset);
                      }
                    })
          .Property("oReBar1", MemberType::kAny, object(&Self::oReBar1), nullptr)
          .Property("oFolder1", MemberType::kAny, object(&Self::oFolder1), nullptr)
          .Property("oFolderPage1", MemberType::kAny, object(&Self::oFolderPage1), nullptr)
          .Property("oExplorerBar1", MemberType::kAny, object(&Self::oExplorerBar1), nullptr)
          .Property("oOptionList1", MemberType::kAny, object(&Self::oOptionList1), nullptr)
          .Property("oOptionList2", MemberType::kAny, object(&Self::oOptionList2), nullptr)
          .Property("oStatusBar1", MemberType::kAny, object(&Self::oStatusBar1), nullptr)
          .Property("oManttoProgressBar", MemberType::kAny, object(&Self::oManttoProgressBar), nullptr)
          .Property("oRecClipboard", MemberType::kAny, [](const Self& self) { return self.oRecClipboard; },
                    [](Self& self, const Value& v) { self.oRecClipboard = v; })
          .Property("oHideShowExplorer", MemberType::kAny, object(&Self::oHideShowExplorer), nullptr)
          .Property("oTabIndexs", MemberType::kAny, object(&Self::oTabIndexs), nullptr)
          .Property("nTag", MemberType::kNumber, [](const Self& self) { return Value::Integer(self.nTag()); },
                    [](Self& self, const Value& v) { self.SetTag(static_cast<int>(v.number())); })
          .Property("aTags", MemberType::kAny,
                    [](const Self& self) {
                      // Read-only: scripts see a copy of the tag names as text values.
                      Value list = Value::NewArray();
                      for (const auto& tag : self.aTags) list.array().push_back(Value::Text(tag));
                      return list;
                    },
                    nullptr)
          .Property("cTagName", MemberType::kText, [](const Self& self) { return Value::Text(self.cTagName); },
                    [](Self& self, const Value& v) { self.cTagName = v.text(); })
          .Property("nColTag", MemberType::kNumber, [](const Self& self) { return Value::Integer(self.nColTag); },
                    [](Self& self, const Value& v) { self.nColTag = static_cast<int>(v.number()); })
          .Property("lPapelera", MemberType::kLogical, papelera_get, papelera_set)
          .Property("lIndexed", MemberType::kLogical, indexed_get, indexed_set)
          .Property("oFind", MemberType::kAny, object(&Self::oFind), nullptr)
          .Property("oMnntoNewItem", MemberType::kAny, object(&Self::oMnntoNewItem), nullptr)
          .Property("oMnntoCancelItem", MemberType::kAny, object(&Self::oMnntoCancelItem), nullptr)
          .Property("oMnntoEditItem", MemberType::kAny, object(&Self::oMnntoEditItem), nullptr)
          .Property("oMnntoQueryItem", MemberType::kAny, object(&Self::oMnntoQueryItem), nullptr)
          .Property("oMnntoRePrintItem", MemberType::kAny, object(&Self::oMnntoRePrintItem), nullptr)
          .Property("oMnntoFilterItem", MemberType::kAny, object(&Self::oMnntoFilterItem), nullptr)
          .Property("oMnntoQPrintItem", MemberType::kAny, object(&Self::oMnntoQPrintItem), nullptr)
          .Property("oMnntoQExcelItem", MemberType::kAny, object(&Self::oMnntoQExcelItem), nullptr)
          .Method("SetTag", method([](Self& self, std::span<const Value> args) {
                    // With no numeric argument, order 1 is asked for.
                    self.SetTag(IntArg(args, 0, 1));
                    return Value();
                  }))
          .Method("SetBarFormat", method([](Self& self, std::span<const Value> args) {
                    // A missing argument is passed on as nil.
                    self.SetBarFormat(args.empty() ? Value() : args[0]);
                    return Value();
                  }))
          .Method("SetBarPrinter", method([](Self& self, std::span<const Value> args) {
                    self.SetBarPrinter(args.empty() ? Value() : args[0]);
                    return Value();
                  }))
          .Method("Filter", method([](Self& self, std::span<const Value>) {
                    self.Filter();
                    return Value();
                  }))
          .Method("FilterCustom", method([](Self& self, std::span<const Value> args) {
                    self.FilterCustom(ObjectArg<kit::XOptionItem>(args, 0));
                    return Value();
                  }))
          .Method("FilterDo", method([](Self& self, std::span<const Value> args) {
                    // FilterDo is not called without a component as the first argument.
                    if (auto* sender = ObjectArg<kit::XComponent>(args, 0)) {
                      self.FilterDo(*sender, IntArg(args, 1), IntArg(args, 2));
                    }
                    return Value();
                  }))
          .Method("SubFilterDo", method([](Self& self, std::span<const Value> args) {
                    if (auto* sender = ObjectArg<kit::XComponent>(args, 0)) {
                      self.SubFilterDo(*sender, IntArg(args, 1), IntArg(args, 2));
                    }
                    return Value();
                  }))
          .Method("BtnClick", method([](Self& self, std::span<const Value> args) {
                    self.BtnClick(ObjectArg<kit::XControl>(args, 0));
                    return Value();
                  }))
          .Method("KeyDown", method([](Self& self, std::span<const Value> args) {
                    self.KeyDown(ObjectArg<kit::XControl>(args, 0), IntArg(args, 1));
                    return Value();
                  }))
          .Method("BrowseCreate", method([](Self& self, std::span<const Value> args) {
                    self.BrowseCreate(ObjectArg<TDBBrowse>(args, 0));
                    return Value();
                  }))
          .Method("BrowseKeyDown", method([](Self& self, std::span<const Value> args) {
                    return self.BrowseKeyDown(ObjectArg<TDBBrowse>(args, 0), IntArg(args, 1), IntArg(args, 2));
                  }))
          .Method("BrwSeek", method([](Self& self, std::span<const Value> args) {
                    // The text arrives in Cp1252 and is converted. A missing or non-text argument
                    // seeks with empty text.
                    const QString text = args.size() > 1 && args[1].is_text() ? kit::FromCp1252(args[1].text()) : QString();
                    return Value::Logical(self.BrwSeek(ObjectArg<TDBBrowse>(args, 0), text));
                  }))
          .Method("BrwChange", method([](Self& self, std::span<const Value>) {
                    self.BrwChange();
                    return Value();
                  }))
          .Method("BrwColAccounting", method([](Self& self, std::span<const Value> args) {
                    self.BrwColAccounting(ObjectArg<TDBBrwColumn>(args, 0));
                    return Value();
                  }))
          .Method("BrowseContextMenu", method([](Self& self, std::span<const Value> args) {
                    self.BrowseContextMenu(ObjectArg<TDBBrowse>(args, 0), IntArg(args, 1), IntArg(args, 2));
                    return Value();
                  }))
          .Method("BrowseCellChange", method([](Self& self, std::span<const Value> args) {
                    // Both cell values default to nil when missing, and the answer is returned as
                    // an integer.
                    return Value::Integer(self.BrowseCellChange(args.empty() ? Value() : args[0],
                                                                args.size() > 1 ? args[1] : Value()));
                  }))
          .Method("BrwForceSeek", method([](Self& self, std::span<const Value>) {
                    self.BrwForceSeek();
                    return Value();
                  }))
          .Method("GetDataRow", method([](Self& self, std::span<const Value>) { return kit::TextValue(self.GetDataRow()); }))
          .Method("ColAccounting", method([](Self& self, std::span<const Value> args) {
                    return Value::Logical(self.ColAccounting(ObjectArg<TDBBrwColumn>(args, 0)));
                  }))
          .Method("StatusBar1Create", method([](Self& self, std::span<const Value> args) {
                    self.StatusBar1Create(ObjectArg<TStatusBar>(args, 0));
                    return Value();
                  }))
          .Method("BtnExpandClick", method([](Self& self, std::span<const Value> args) {
                    self.BtnExpandClick(ObjectArg<kit::XButton>(args, 0));
                    return Value();
                  }))
          .Method("BtnContractClick", method([](Self& self, std::span<const Value> args) {
                    self.BtnContractClick(ObjectArg<kit::XButton>(args, 0));
                    return Value();
                  }))
          .Method("AddOptionsList", method([](Self& self, std::span<const Value> args) {
                    // With no argument, a null list is appended; the loops over aOptionList skip
                    // null entries.
                    self.AddOptionsList(args.empty() ? nullptr : ObjectFrom<kit::XOptionList>(args[0]));
                    return Value();
                  }))
          .Method("OptionsChecks", method([](Self& self, std::span<const Value>) {
                    self.OptionsChecks();
                    return Value();
                  }))
          .Method("FolderChange", method([](Self& self, std::span<const Value> args) {
                    self.FolderChange(ObjectArg<kit::XControl>(args, 0), IntArg(args, 1), IntArg(args, 2));
                    return Value();
                  }))
          .Method("TabIndexsChange", method([](Self& self, std::span<const Value> args) {
                    self.TabIndexsChange(ObjectArg<kit::XControl>(args, 0), IntArg(args, 1), IntArg(args, 2));
                    return Value();
                  }))
          .Build();
  return info;
}

// --- Construction ---

void VMaintenance::New(const std::shared_ptr<kit::XControl>& oParent) {
  // The parent is kept for CreateForm, which passes it to Initialize and Initialized. Previously
  // collected datasets are cleared before the form is built.
  parent_ = oParent;
  aDataSetV.clear();
  TForm::New(oParent);
  // The main grid is styled and then every item's state is requested, in that order.
  BrowseCreate(oDBBrowse1.get());
  OptionsChecks();
}

void VMaintenance::CreateForm() {
  // The order matters. OnCreate, raised by CreateWindow, lets the concrete list set its switches
  // before Initialize builds the items. Initialized then adds the common items after them.
  CreateForm(true);
  StatusBar1Create(oStatusBar1.get());
  Initialize(parent_);
  Initialized(parent_);
}

void VMaintenance::CreateForm(bool lCreate) {
  if (lCreate) CreateWindow();
}

void VMaintenance::CreateWindow() {
  // The window_created_ flag makes OnCreate fire only on the first call, however often CreateForm
  // runs.
  if (window_created_) return;
  window_created_ = true;
  RaiseEvent("OnCreate");
}

void VMaintenance::Initialize(const std::shared_ptr<kit::XControl>&) {}

void VMaintenance::Initialized(const std::shared_ptr<kit::XControl>&) {
  // Every handler connected below refers back to this window through shared_from_this.
  auto self = std::static_pointer_cast<VMaintenance>(shared_from_this());
  if (oTabIndexs) {
    // A failure to load the tab images is ignored without logging.
    xbase::GuardedStep([&] { LoadImages(oTabIndexs->image_list(), {"DataSource16", "Recycle16"}); },
                       [](const xbase::ErrorRef&) {});
  }
  if (oHideShowExplorer) {
    // Styling applies only when the control's widget is a QPushButton. The click handler is
    // connected either way.
    if (auto* button = qobject_cast<QPushButton*>(oHideShowExplorer->widget())) {
      button->setFlat(true);
      button->setFocusPolicy(Qt::NoFocus);
      button->setIcon(kit::PictureIcon(QStringLiteral("contract_arrow")));
    }
    // The button starts in the expanded state. Each click swaps it between BtnContractClick and
    // BtnExpandClick.
    oHideShowExplorer->SetEvent("OnClick", self, "BtnContractClick");
  }
  if (oOptionList1) {
    oOptionList1->AddSeparator();
    // "Filtrar" is a check item whose state comes from the block below. The block answers whether
    // the main grid or one of its children has focus.
    oMnntoFilterItem = AddOption(QStringLiteral("Filtrar"), 4, "Filter", "");
    oMnntoFilterItem->SetCheckItem(true);
    // Weak references keep these blocks from holding the window alive; after the window is
    // destroyed, they answer false or do nothing.
    std::weak_ptr<VMaintenance> weak = self;
    oMnntoFilterItem->SetEvent("OnCheckState", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                                   [weak](std::span<const Value>) {
                                                     auto window = weak.lock();
                                                     return Value::Logical(window && window->BrowseHasFocus());
                                                   }))));
    // No method name is given; the click is handled by the native block that opens the print
    // dialog.
    oMnntoQPrintItem = AddOption(QStringLiteral("Imprimir Vista"), 7, "");
    oMnntoQPrintItem->SetEvent("OnClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                              [weak](std::span<const Value>) {
                                                if (auto window = weak.lock()) OpenModalOver<VBrowse2Printer>(window);
                                                return Value();
                                              }))));
    oMnntoQExcelItem = AddOption(QStringLiteral("Vista a Excel"), 8, "");
    oMnntoQExcelItem->SetEvent("OnClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                              [weak](std::span<const Value>) {
                                                if (auto window = weak.lock()) OpenModalOver<VBrowse2Excel>(window);
                                                return Value();
                                              }))));
    oOptionList1->AddSeparator();
    auto close_item = AddOption(QStringLiteral("Cerrar"), 6, "");
    close_item->SetEvent("OnClick", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                                        [weak](std::span<const Value>) {
                                          if (auto window = weak.lock()) (void)window->Close();
                                          return Value();
                                        }))));
    // oOptionList1 is appended after any lists added by the subclass in Initialize.
    AddOptionsList(oOptionList1);
  }
  if (oStatusBar1) {
    // A hidden progress bar, 120×15 at (380, 4) inside the status bar, with a minimum of 1. The
    // panels are laid out again after it is added.
    oManttoProgressBar = kit::CreateControl<TProgressBar>(*oStatusBar1);
    oManttoProgressBar->SetBounds(380, 4, 120, 15);
    if (QProgressBar* bar = oManttoProgressBar->progress_bar()) bar->setMinimum(1);
    oManttoProgressBar->SetText(QStringLiteral("%"));
    oManttoProgressBar->SetTextColor(Qt::black);
    oManttoProgressBar->widget()->hide();
    oStatusBar1->LayoutPanels();
  }
  // Errors while connecting the folder and tab events are ignored without logging.
  xbase::GuardedStep(
      [&] {
        if (oFolder1) {
          oFolder1->SetEvent("OnChange", self, "FolderChange");
          oFolder1->SetTabsClosable(true, 1);
          if (QTabWidget* folder = oFolder1->tab_widget()) folder->setDocumentMode(true);
          if (QTabBar* bar = oFolder1->tab_bar()) bar->setMouseTracking(true);
        }
        if (oTabIndexs) oTabIndexs->SetEvent("OnChange", self, "TabIndexsChange");
      },
      [](const xbase::ErrorRef&) {});
  // The grid's OnChange drives BrwChange, and its seek text goes to the seek panel. Any saved
  // column view is then applied.
  xbase::GuardedStep(
      [&] {
        if (!oDBBrowse1) return;
        oDBBrowse1->SetEvent("OnChange", self, "BrwChange");
        if (oStatusBar1) oDBBrowse1->oStatusPanel = TDBBrowse::StatusPanel{oStatusBar1, kSeekPanel};
        ApplyGeneralView();
        if (QWidget* grid = oDBBrowse1->widget()) grid->setFocus();
      },
      [](const xbase::ErrorRef&) {});
}

void VMaintenance::ApplyGeneralView() {
  if (!oDBBrowse1) return;
  // A view saved under the window's caption is applied to the main grid; without one, the columns
  // stay as they are.
  const std::optional<QString> view = ReadGeneralView(caption());
  if (!view) return;
  (void)ApplyColumnMask(*oDBBrowse1, kit::ToCp1252(*view));
}

std::shared_ptr<TOptionItem> VMaintenance::AddOption(const QString& text, int image, const char* click_method,
                                                     const char* check_method, kit::XOptionList* list) {
  // The default target is oOptionList1. With no target list, nothing is created and null is
  // answered.
  kit::XOptionList* target = list != nullptr ? list : oOptionList1.get();
  if (target == nullptr) return nullptr;
  auto item = std::make_shared<TOptionItem>();
  item->Create(*target, text);
  item->SetImage(image);
  auto self = shared_from_this();
  // A null or empty method name connects no handler, so the caller can attach a block instead.
  if (click_method != nullptr && *click_method != '\0') item->SetEvent("OnClick", self, click_method);
  if (check_method != nullptr && *check_method != '\0') item->SetEvent("OnCheckState", self, check_method);
  return item;
}

// --- Status bar ---

void VMaintenance::StatusBar1Create(TStatusBar* oSender) {
  if (oSender == nullptr) return;
  oSender->SetImageSize(16, 16);
  LoadImages(oSender->image_list(), {"bPrinter", "PrintForm", "bTableBrowse"});
}

// A missing status bar is skipped. An error while formatting the text is logged and not raised.
void VMaintenance::SetBarPrinter(const Value& cPrinter) {
  Guarded("SetBarPrinter: ", [&] {
    if (oStatusBar1) oStatusBar1->SetPanelText(kPrinterPanel, PrinterPanelText(cPrinter));
  });
}

void VMaintenance::SetBarFormat(const Value& cFormat) {
  Guarded("SetBarFormat: ", [&] {
    if (oStatusBar1) oStatusBar1->SetPanelText(kFormatPanel, FormatPanelText(cFormat));
  });
}

// --- Order ---

void VMaintenance::SetTag(int nTag) {
  // Without tags, the order is not changed; only the first option item is relabelled "Sin Orden".
  if (aTags.empty()) {
    if (oOptionList1 && !oOptionList1->items().empty()) oOptionList1->items().front()->SetText(QStringLiteral("Sin Orden"));
    return;
  }
  // An out-of-range order falls back to 1. For example, with tags {A, B}, SetTag(5) selects A.
  if (nTag < 1 || nTag > static_cast<int>(aTags.size())) nTag = 1;
  tag_ = nTag;
  cTagName = aTags[size_t(nTag) - 1];
  if (oDBBrowse1) {
    // Column sort marks are cleared because the order now comes from the tag.
    for (const auto& column : oDBBrowse1->aCols()) column->nSort = 0;
  }
  // The tag is focused and the cursor moves to the top only when the dataset is open.
  if (oDataSet && oDataSet->lOpen()) {
    (void)oDataSet->OrdSetFocus(Value::Text(cTagName));
    oDataSet->engine().GoTop();
  }
  if (oDBBrowse1) {
    oDBBrowse1->UpdateColumns();
    oDBBrowse1->Refresh(true);
  }
  // The first option item shows the active order, for example "Orden: A".
  if (oOptionList1 && !oOptionList1->items().empty()) {
    oOptionList1->items().front()->SetText(QStringLiteral("Orden: ") + kit::FromCp1252(cTagName));
  }
}

// --- Find edit ---

void VMaintenance::BtnClick(kit::XControl*) {
  // The find text is uppercased before the seek. A failed seek still refreshes the grid.
  if (!oFind || !oDataSet || !oDataSet->lOpen()) return;
  (void)oDataSet->Seek(kit::TextValue(oFind->text().toUpper()));
  if (oDBBrowse1) oDBBrowse1->Refresh(false);
}

void VMaintenance::KeyDown(kit::XControl* oSender, int nKey) {
  // Only Enter (key 13) triggers the search, and never while the recycle-bin view is active.
  if (nKey != 13 || lPapelera) return;
  BtnClick(oSender);
}

// --- Explorer bar ---

void VMaintenance::BtnContractClick(kit::XButton* oSender) {
  // Contracting saves each item's text in its "Cargo" property before blanking it, so expanding
  // can restore it.
  for (const auto& list : aOptionList) {
    if (!list) continue;
    for (const auto& item : list->items()) {
      if (item->separator()) continue;
      item->Set("Cargo", kit::TextValue(item->text()));
      item->SetText(QString());
    }
  }
  if (oExplorerBar1 && oExplorerBar1->widget()) {
    oExplorerBar1->widget()->setGeometry(0, 0, kExplorerNarrowWidth, kExplorerHeight);
    oExplorerBar1->SetWidth(kExplorerNarrowWidth);
  }
  // The same button is rewired to expand on its next click.
  if (oSender != nullptr) {
    if (auto* button = qobject_cast<QPushButton*>(oSender->widget())) {
      button->setIcon(kit::PictureIcon(QStringLiteral("expand_arrow")));
    }
    oSender->SetEvent("OnClick", shared_from_this(), "BtnExpandClick");
  }
}

void VMaintenance::BtnExpandClick(kit::XButton* oSender) {
  for (const auto& list : aOptionList) {
    if (!list) continue;
    for (const auto& item : list->items()) {
      if (item->separator()) continue;
      // Only a text "Cargo" is restored; items without a saved text keep their current label.
      const Value cargo = item->Get("Cargo");
      if (cargo.is_text()) item->SetText(kit::FromCp1252(cargo.text()));
    }
  }
  if (oExplorerBar1 && oExplorerBar1->widget()) {
    oExplorerBar1->widget()->resize(kExplorerWidth, kExplorerHeight);
    oExplorerBar1->SetWidth(kExplorerWidth);
  }
  if (oSender != nullptr) {
    if (auto* button = qobject_cast<QPushButton*>(oSender->widget())) {
      button->setIcon(kit::PictureIcon(QStringLiteral("contract_arrow")));
    }
    oSender->SetEvent("OnClick", shared_from_this(), "BtnContractClick");
  }
}

// --- Enabling ---

void VMaintenance::AddOptionsList(std::shared_ptr<kit::XOptionList> oOptionList) {
  // Lists accumulate in call order. Nothing removes them, and a null entry is kept.
  aOptionList.push_back(std::move(oOptionList));
}

void VMaintenance::OptionsChecks() {
  for (const auto& list : aOptionList) {
    if (!list) continue;
    for (const auto& item : list->items()) {
      if (item->separator()) continue;
      // Each item requests its state under its own guard, so one failing item is logged and the
      // rest still run.
      xbase::GuardedStep([&] { item->RequestState(); },
                         [](const xbase::ErrorRef& error) { DebugError("Error en OptionsList", error); });
    }
  }
  // OnBrwChange is raised with no arguments after every refresh of item states.
  RaiseBrwChange();
}

bool VMaintenance::BrowseHasFocus() const {
  if (!oDBBrowse1 || oDBBrowse1->widget() == nullptr) return false;
  QWidget* grid = oDBBrowse1->widget();
  // Falls back to the grid window's own focus widget when the application reports none.
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) focus = grid->window()->focusWidget();
  return focus != nullptr && (focus == grid || grid->isAncestorOf(focus));
}

void VMaintenance::RaiseBrwChange(std::optional<bool> lFolderChange, std::optional<bool> lTabChange) {
  // The arguments depend on which flags are given. No flags raise the event bare,
  // RaiseBrwChange(true) passes {.T.}, and RaiseBrwChange({}, true) passes {nil, .T.}.
  if (!lFolderChange && !lTabChange) {
    RaiseEvent("OnBrwChange");
    return;
  }
  const Value args[] = {lFolderChange ? Value::Logical(*lFolderChange) : Value(),
                        lTabChange ? Value::Logical(*lTabChange) : Value()};
  RaiseEvent("OnBrwChange", lTabChange ? std::span<const Value>(args, 2) : std::span<const Value>(args, 1));
}

// --- Changes ---

void VMaintenance::ShowRecordPanel() {
  if (oDBBrowse1 && oStatusBar1) {
    // The record panel is filled from the grid's key position and length.
    oStatusBar1->SetPanelText(kRecordPanel, RecordPanelText(oDBBrowse1->nKeyNo, oDBBrowse1->nLen));
  }
}

// The panel and grid are updated before scripts hear OnBrwChange. Focus returns to the grid last,
// after OptionsChecks.
void VMaintenance::BrwChange() {
  if (!oDBBrowse1) return;
  ShowRecordPanel();
  if (QWidget* grid = oDBBrowse1->widget()) grid->update();
  RaiseBrwChange();
  OptionsChecks();
  if (QWidget* grid = oDBBrowse1->widget()) grid->setFocus();
}

void VMaintenance::FolderChange(kit::XControl*, int nIndex, int nFromTab) {
  // Item states are refreshed before OnFolderChange. OnBrwChange then gets {nil, .T.} to mark a
  // tab change.
  OptionsChecks();
  const Value args[] = {Value::Integer(nIndex), Value::Integer(nFromTab)};
  RaiseEvent("OnFolderChange", args);
  RaiseBrwChange(std::optional<bool>(), true);
}

void VMaintenance::TabIndexsChange(kit::XControl*, int nIndex, int nFromTab) {
  // Set at the start, so it stays true when the tab carries no cargo or the dataset is closed.
  // Otherwise ApplyTabCargo's result replaces it.
  lIndexed = true;
  const Value args[] = {Value::Integer(nIndex), Value::Integer(nFromTab)};
  if (IsEventAssigned("OnPreTabIndexChange")) RaiseEvent("OnPreTabIndexChange", args);
  // nIndex is 1-based, while the tab control's items are 0-based.
  kit::XTabItem* tab = oTabIndexs ? oTabIndexs->item(nIndex - 1) : nullptr;
  const TabCargo cargo = ReadTabCargo(tab != nullptr ? tab->Get("Cargo") : Value());
  if (cargo.kind != TabCargo::Kind::kNone && oDataSet && oDataSet->lOpen()) {
    if (cargo.kind == TabCargo::Kind::kTag) {
      // Any tag named "Papelera" turns on the recycle-bin mode. In that mode, Enter does not
      // search, the "Filtrar" item is clicked when the grid's filter bar is shown, and the grid's
      // automatic ordering is switched off.
      lPapelera = xbase::NameEqual()(cargo.tag, "Papelera");
      if (lPapelera && oDBBrowse1 && oDBBrowse1->lFilterBar && oMnntoFilterItem) oMnntoFilterItem->Click();
      if (oDBBrowse1) (void)oDBBrowse1->SetAutoOrder(!lPapelera);
    }
    lIndexed = ApplyTabCargo(*oDataSet, cargo);
    if (oDBBrowse1) oDBBrowse1->Refresh(true);
  }
  if (IsEventAssigned("OnPostTabIndexChange")) RaiseEvent("OnPostTabIndexChange", args);
  // The tab control is set to the handled tab, position nIndex - 1.
  if (oTabIndexs) oTabIndexs->SetIndexQuietly(nIndex - 1);
  // With an OnBrwChange handler, it receives {.T., .T.}. Otherwise item states are refreshed, and
  // OptionsChecks raises the bare event itself.
  if (IsEventAssigned("OnBrwChange")) {
    RaiseBrwChange(true, true);
  } else {
    OptionsChecks();
  }
}

void VMaintenance::Closed() { TForm::Closed(); }
