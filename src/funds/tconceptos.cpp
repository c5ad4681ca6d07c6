/*
 * Builds the concepts catalogue window and wires it into the xbase class system, so that the
 * framework can reach its members by name. CreateForm lays out the explorer bar, the status bar
 * and a tab control that holds a grid whose columns come from kColumns. FormCreate gives the
 * window its own clone of the shared concepts table. FormInitialize then binds the grid, adds the
 * "Fondo Fijo" index tab, hooks the pre-delete and tab-change events, and fixes the edit and
 * cancel rules from the user's level. Edit and AddNew hand the framework a factory for the concept
 * dialog. The "Concepto Público" context entry goes through SetPublico, which gives
 * BrowseCellChange a block that writes PUBLICO.
 */
#include "funds/tconceptos.h"

#include <string_view>
#include <vector>

#include <QAction>

#include "funds/concept_rules.h"
#include "funds/hooks.h"
#include "funds/tconcepedit.h"
#include "funds/value_checks.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_container.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "platform/kit/forms/x_menu.h"
#include "platform/xbase/error.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/tmenuitem.h"
#include "screen/forms/toptionitem.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/app_velkosoftware.h"
#include "shell/logged_user.h"

namespace {

using xbase::Value;

// Wraps a C++ callable as an xbase native block, so that it can be stored wherever the kit expects
// an event handler.
kit::Handler Native(std::function<Value(std::span<const Value>)> body) {
  return kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(std::move(body))));
}

// The handler ignores its arguments and answers the captured value, so the rule it serves is fixed
// when the handler is made.
kit::Handler Always(bool answer) {
  return Native([answer](std::span<const Value>) { return Value::Logical(answer); });
}

using funds::IsLogicalTrue;

// Whether the logged-in user is of the general level (UsrGeneral); no user counts as not.
bool GeneralUser() { return shell::LoggedUserIsGeneral(); }

// The concepts table the program opened at start, when it is open.
std::shared_ptr<TDBFDataSet> SharedConcepts() {
  // Anything other than an object holding an open TDBFDataSet yields nullptr, so callers test the
  // returned pointer instead of the setting.
  const Value table = OptionalSetting("oDBFConceptos");
  auto dataset = table.is_object() ? std::dynamic_pointer_cast<TDBFDataSet>(table.object_ref()) : nullptr;
  return dataset && dataset->lOpen() ? dataset : nullptr;
}

// The kinds of concept by the position of their tab, of which only the last is this product's.
constexpr const char* kConceptKinds[] = {"I", "C", "P", "B", "H"};

// One grid column. A non-null get_data turns the column into a centred image column, fed by the
// method of that name.
struct ColumnSpec {
  const char* header;
  const char* field;  // empty: the image of an OnGetData method
  int width;
  const char* get_data;
};

// The order here is the order of the grid's columns. kPaymentColumn indexes "F.Pago" by its
// position (st 0, Tipo 1, Clave 2, F.Pago 3), so moving an entry means changing that constant too.
constexpr ColumnSpec kColumns[] = {
    {"st", "", 29, "DBBrowse1Column4GetData"},
    {"Tipo", "Tipo", 34, nullptr},
    {"Clave", "CLAVE", 53, nullptr},
    {"F.Pago", "ClaveSAT", 51, nullptr},
    {"Descripción del Movimiento", "DESCRIP", 254, nullptr},
    {"Movimiento", "MOVTO", 73, nullptr},
    {"Público", "", 53, "DBBrowse1Column5GetData"},
};
constexpr size_t kPaymentColumn = 3;

}  // namespace

// Passing Class() hands the base this class's xbase description, built once.
TConceptos::TConceptos() : VCatMaintenance(Class()) {}

TConceptos::~TConceptos() = default;

// The description is built once, in a function-local static. Each lambda casts the xbase object
// back to TConceptos and turns C++ results into Values; the methods that answer nothing return an
// empty Value.
std::shared_ptr<const xbase::ClassInfo> TConceptos::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  auto self = [](O& o) -> TConceptos& { return static_cast<TConceptos&>(o); };
  static const auto info =
      xbase::ClassBuilder<TConceptos>("TCONCEPTOS", VCatMaintenance::Class())
          .Property(
              "aMovtos", xbase::MemberType::kArray,
              [](const TConceptos& window) {
                // Each read copies aMovtos into a fresh xbase array of texts, so the script side
                // never holds the C++ vector itself.
                Value list = Value::NewArray();
                for (const std::string& kind : window.aMovtos) list.array().push_back(Value::Text(kind));
                return list;
              },
              {})
          .Method("ListaMovtos",
                  [self](O& o, Args) {
                    Value list = Value::NewArray();
                    // ListaMovtos recomputes aMovtos from the dataset's current tag, so each call
                    // reflects the order in force at that moment.
                    for (const std::string& kind : self(o).ListaMovtos()) list.array().push_back(Value::Text(kind));
                    return list;
                  })
          .Method("FormCreate",
                  [self](O& o, Args) {
                    self(o).FormCreate();
                    return Value();
                  })
          .Method("FormInitialize",
                  [self](O& o, Args) {
                    self(o).FormInitialize();
                    return Value();
                  })
          .Method("ConceptoPreDelete", [self](O& o, Args) { return Value::Logical(self(o).ConceptoPreDelete()); })
          .Method("DBBrowse1ContextMenu",
                  [self](O& o, Args args) {
                    // The menu arrives as the second argument. Fewer arguments, or an object that
                    // is not an XMenu, are ignored and nothing is added.
                    kit::XMenu* menu =
                        args.size() > 1 && args[1].is_object() ? dynamic_cast<kit::XMenu*>(&args[1].object()) : nullptr;
                    if (menu != nullptr) self(o).DBBrowse1ContextMenu(*menu);
                    return Value();
                  })
          .Method("Folder1Change",
                  [self](O& o, Args args) {
                    // The tab index is the second argument. When it is missing or not a number,
                    // the call falls back to 1, the first kind.
                    self(o).Folder1Change(args.size() > 1 && args[1].is_number() ? int(args[1].number()) : 1);
                    return Value();
                  })
          .Method("DBBrowse1Create",
                  [self](O& o, Args) {
                    self(o).DBBrowse1Create();
                    return Value();
                  })
          .Method("DBBrowse1Column4GetData",
                  [self](O& o, Args) { return Value::Integer(self(o).DBBrowse1Column4GetData()); })
          .Method("DBBrowse1Column5GetData",
                  [self](O& o, Args) { return Value::Integer(self(o).DBBrowse1Column5GetData()); })
          .Build();
  return info;
}

// When lCreate is set, the window itself is made first: caption, size, font, and the OnCreate and
// OnInitialize events bound by name. The base's part always runs with false, and then the controls
// are added.
void TConceptos::CreateForm(bool lCreate) {
  const xbase::ObjectRef me = shared_from_this();
  if (lCreate) {
    SetCaption(QStringLiteral("Conceptos"));
    SetClientSize(782, 532);
    widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));
    SetEvent("OnCreate", me, "FormCreate");
    SetEvent("OnInitialize", me, "FormInitialize");
    CreateWindow();
  }
  VCatMaintenance::CreateForm(false);
  oExplorerBar1 = kit::CreateControl<TExplorerBar>(*this);
  oExplorerBar1->SetWidth(200);
  oOptionList1 = std::make_shared<kit::XOptionList>();
  oOptionList1->Create(*oExplorerBar1, QStringLiteral("Conceptos"));
  oStatusBar1 = kit::CreateControl<TStatusBar>(*this);
  oReBar1 = kit::CreateControl<kit::XReBar>(*this);
  oReBar1->set_align(kit::XControl::Align::kTop);
  oReBar1->SetBounds(0, 0, 582, 26);
  oFolder1 = kit::CreateControl<TTabCtrl>(*this);
  oFolder1->set_align(kit::XControl::Align::kClient);
  oFolderPage1 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage1->SetText(QStringLiteral("Todos"));
  // This control is made with make_shared and Create, unlike its siblings, and SetSharedClient is
  // set before Create runs.
  oTabIndexs = std::make_shared<TTabCtrl>();
  oTabIndexs->SetSharedClient(true);
  oTabIndexs->Create(*oFolderPage1);
  oTabIndexs->set_align(kit::XControl::Align::kClient);
  oDBBrowse1 = kit::CreateControl<TDBBrowse>(*oTabIndexs);
  oDBBrowse1->widget()->setObjectName(QStringLiteral("oDBBrowse1"));
  oDBBrowse1->set_align(kit::XControl::Align::kClient);
  oDBBrowse1->SetDividers(4, 4);
  oDBBrowse1->nMarqueeStyle = 4;
  oDBBrowse1->SetRowHeight(18);
  oDBBrowse1->lRecordSelector = false;
  // Each spec becomes a TDBBrwColumn. Only specs with get_data get an image value, centring and an
  // OnGetData handler bound to this window.
  for (const ColumnSpec& spec : kColumns) {
    auto column = std::make_shared<TDBBrwColumn>();
    column->cHeader = QString::fromUtf8(spec.header);
    column->cField = spec.field;
    column->nWidth = spec.width;
    if (spec.get_data != nullptr) {
      column->lImageValue = true;
      column->nAlignment = kit::XBrwColumn::kCenter;
      // The texts line up with image numbers: the three "st" texts cover images 1 to 3. The
      // "Público" list leaves its first three entries blank, so that images 4 and 5 from
      // DBBrowse1Column5GetData read "Sí" and "No".
      column->SetEvent("OnGetData", me, spec.get_data);
      // Printed and exported as the state the picture shows.
      column->image_texts = std::string_view(spec.header) == "st"
                                ? std::vector<QString>{QStringLiteral("Activo"), QStringLiteral("Inactivo"),
                                                       QStringLiteral("Suspendido")}
                                : std::vector<QString>{{}, {}, {}, QStringLiteral("Sí"), QStringLiteral("No")};
    }
    oDBBrowse1->AddCol(column, false);
  }
  // DBBrowse1Create binds only when both the grid and the dataset exist, and FormInitialize calls
  // it again. So a call made before FormCreate has cloned the dataset leaves the grid unbound for
  // now.
  DBBrowse1Create();
}

// The framework gets a factory rather than a dialog, so each edit builds a fresh TConcepEdit.
void TConceptos::Edit() {
  VCatMaintenance::Edit([] { return std::make_shared<TConcepEdit>(); });
}

void TConceptos::AddNew() {
  VCatMaintenance::AddNew([] { return std::make_shared<TConcepEdit>(); });
}

void TConceptos::FormCreate() {
  // The window works on a clone made with itself as owner. When the shared table is not open,
  // oDataSet stays empty and the grid is never bound.
  if (std::shared_ptr<TDBFDataSet> shared = SharedConcepts()) oDataSet = shared->Clone(shared_from_this());
}

// With no open dataset, or at end of file, the answer is false and nothing is deleted. A non-text
// CLAVE is checked as an empty key.
bool TConceptos::ConceptoPreDelete() {
  if (!oDataSet || !oDataSet->lOpen() || oDataSet->engine().Eof()) return false;
  const Value key = oDataSet->engine().FieldGet("CLAVE");
  if (!funds::ConceptInUse(key.is_text() ? key.text() : std::string())) return true;
  VMSGSTOP(kit::FromCp1252(funds::kConceptoEnUso));
  return false;
}

const std::vector<std::string>& TConceptos::ListaMovtos() {
  // Without an open dataset, MovementKinds gets an empty tag name.
  aMovtos = funds::MovementKinds(oDataSet && oDataSet->lOpen() ? oDataSet->OrdName() : std::string());
  return aMovtos;
}

void TConceptos::DBBrowse1Create() {
  if (oDBBrowse1 && oDataSet) oDBBrowse1->SetDataSet(oDataSet);
}

void TConceptos::FormInitialize() {
  const xbase::ObjectRef me = shared_from_this();
  SetEvent("OnBrwMenu", me, "DBBrowse1ContextMenu");
  DBBrowse1Create();

  // Adds the "Fondo Fijo" index tab at position 1, whose Cargo names the tag FondoFijo. The tab is
  // enabled only when the setting lFondoFijo is true, which TFondoFijoMain::FormInitialize sets.
  auto fund = oTabIndexs->AddItem(QStringLiteral("Fondo Fijo"), 1);
  Value cargo = Value::NewArray();
  cargo.array().push_back(Value::Text("FondoFijo"));
  fund->Set("Cargo", cargo);
  fund->SetEnabled(IsLogicalTrue(OptionalSetting("lFondoFijo")));
  // Selects the new tab at once, so the grid opens on the FondoFijo order.
  TabIndexsChange(oTabIndexs.get(), 1, 0);

  SetEvent("OnPreTabIndexChange", me, "Folder1Change");
  SetEvent("OnPreDelete", me, "ConceptoPreDelete");

  // The user's level is read once, here. The check-state rules below capture it, so a change of
  // user while the window is open is not seen. BrowseCreate reads the same field, which is still
  // false if it runs before this line.
  general_user_ = GeneralUser();
  for (const auto& item : {oMnntoCancelItem, oMnntoEditItem}) {
    // These two items are enabled only for users who are not of the general level.
    if (item) item->SetEvent("OnCheckState", Always(!general_user_));
  }
  for (const auto& item : {oMnntoQPrintItem, oMnntoQExcelItem}) {
    if (item) item->SetEvent("OnCheckState", Always(true));
  }
  // kConceptKinds[0] is "I", so "F.Pago" starts hidden.
  Folder1Change(1);
}

void TConceptos::BrowseCreate(TDBBrowse* oSender) {
  VCatMaintenance::BrowseCreate(oSender);
  if (!general_user_ || oSender == nullptr) return;
  // The base has just set these events; an empty Handler clears each one for general users.
  for (const char* event : {"OnDblClick", "OnKeyDown", "OnContextMenu"}) oSender->SetEvent(event, kit::Handler());
}

void TConceptos::Folder1Change(int nIndex) {
  // Worked cases: nIndex 2 gives kConceptKinds[1] "C", so the column is shown; nIndex 5 ("H")
  // hides it; nIndex 0 or 6 falls outside the list and hides it.
  const bool charge_kind = nIndex >= 1 && nIndex <= int(std::size(kConceptKinds)) &&
                           std::string(kConceptKinds[nIndex - 1]) == "C";
  // A grid with too few columns is left as it is, rather than indexed out of range.
  if (!oDBBrowse1 || oDBBrowse1->aCols().size() <= kPaymentColumn) return;
  oDBBrowse1->aCols()[kPaymentColumn]->lVisible = charge_kind;
  oDBBrowse1->Refresh();
}

int TConceptos::DBBrowse1Column4GetData() {
  // Without an open dataset the column shows image 1.
  if (!oDataSet || !oDataSet->lOpen()) return 1;
  return POSSTATUS(oDataSet->engine().FieldGet("STATUS"));
}

int TConceptos::DBBrowse1Column5GetData() {
  if (!oDataSet || !oDataSet->lOpen()) return 5;
  return IsLogicalTrue(oDataSet->engine().FieldGet("PUBLICO")) ? 4 : 5;
}

void TConceptos::DBBrowse1ContextMenu(kit::XMenu& oMenu) {
  // The "Control" entry is added only when a record is current and its STATUS is the text "A"; a
  // non-text or any other status adds nothing.
  if (!oDataSet || !oDataSet->lOpen() || oDataSet->engine().Eof()) return;
  const Value status = oDataSet->engine().FieldGet("STATUS");
  if (!status.is_text() || status.text() != "A") return;
  auto control = std::make_shared<TMenuItem>();
  control->Create(oMenu, QStringLiteral("Control"));
  oMenu.AppendItem(control);
  // The handler holds the window weakly, so an open menu does not keep a closed window alive.
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  auto publico = control->submenu().AddItem(QStringLiteral("Concepto Público"));
  publico->SetCheckable(true);
  publico->SetChecked(IsLogicalTrue(oDataSet->engine().FieldGet("PUBLICO")));
  kit::XMenuItem* item = publico.get();
  publico->SetEvent("OnClick", Native([weak, item](std::span<const Value>) {
                      auto window = std::static_pointer_cast<TConceptos>(weak.lock());
                      // The menu flipped the tick already; BrowseCellChange flips it itself.
                      item->SetChecked(!item->checked());
                      // When the window is gone, the tick still flips, but no record changes.
                      if (window) (void)window->SetPublico(*item);
                      return Value();
                    }));
}

// The dataset is captured by shared_ptr, so the block writes to this window's dataset. The block
// reads the item's tick when it runs and writes it to PUBLICO; a first argument that is not a menu
// item writes nothing. The answer is BrowseCellChange's result.
int TConceptos::SetPublico(kit::XMenuItem& oItem) {
  std::shared_ptr<TDBFDataSet> dataset = oDataSet;
  return BrowseCellChange(oItem.SelfValue(), Value::FromBlock(xbase::MakeNativeBlock([dataset](std::span<const Value> args) {
                            auto* item = !args.empty() && args[0].is_object()
                                             ? dynamic_cast<kit::XMenuItem*>(&args[0].object())
                                             : nullptr;
                            if (item != nullptr) dataset->engine().FieldPut("PUBLICO", Value::Logical(item->checked()));
                            return Value();
                          })));
}

namespace funds {

// The shared table is checked before any window is built, so a failed start never opens an empty
// catalogue.
void OpenConceptos(const std::shared_ptr<kit::XForm>& frame) {
  if (!SharedConcepts()) {
    VMSGSTOP(QStringLiteral("No se pudo abrir la tabla Concepto.\r\nUse Normalización de Datos."));
    return;
  }
  // Inside an App_VelkoSoftware frame the window goes through Launch. Any other frame gets a plain
  // New and Show, with the frame as owner.
  if (auto app = std::dynamic_pointer_cast<App_VelkoSoftware>(frame)) {
    app->Launch(std::make_shared<TConceptos>());
    return;
  }
  auto window = std::make_shared<TConceptos>();
  window->New(frame);
  window->Show();
}

}  // namespace funds
