// The user administration window: its class, its controls and the rights tree's creation.

#include "shell/vusercontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QTreeView>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/ttreeview.h"
#include "screen/forms/tgroupbox.h"
#include "screen/forms/ttabctrl.h"
#include "shell/frame_settings.h"
#include "shell/login_rules.h"
#include "shell/vuser.h"

namespace {

using xbase::Value;

// End colour of the banner's gradient; the start colour is kit::XBanner::kDefaultFrom, so only the
// far end is fixed here.
const QColor kNavyEnd(0, 0, 128);
constexpr double kBlueWindows = 0xFF0000;    // blue, as red + 256 green + 65536 blue
constexpr double kYellowWindows = 0x00FFFF;  // yellow

// Names the control's widget and returns the same pointer, so creating and naming fit in one
// assignment. A control whose widget() is null is returned with no name set.
template <typename T>
std::shared_ptr<T> Named(std::shared_ptr<T> control, const char* name) {
  if (control->widget() != nullptr) control->widget()->setObjectName(QString::fromLatin1(name));
  return control;
}

// Every label is 16 pixels high. The width defaults to 60; the two longer captions on the second
// folder page pass 110 and 118.
std::shared_ptr<kit::XLabel> Label(kit::XControl& parent, const QString& text, int left, int top, int width = 60) {
  auto label = kit::CreateControl<kit::XLabel>(parent);
  label->SetText(text);
  label->SetBounds(left, top, width, 16);
  return label;
}

// Both password edits share column 72 and width 122 and differ only in their top. While focused
// they paint yellow text on blue; the focus colours go through xbase as numbers. When the widget
// is a QLineEdit, input is masked and capped at shell::kMaxPasswordLength.
std::shared_ptr<TEdit> PasswordEdit(kit::XControl& parent, int top) {
  auto edit = kit::CreateControl<TEdit>(parent);
  edit->SetBounds(72, top, 122, 20);
  edit->Set("nClrPaneFocus", Value::Number(kBlueWindows));
  edit->Set("nClrTextFocus", Value::Number(kYellowWindows));
  if (auto* line = qobject_cast<QLineEdit*>(edit->widget())) {
    line->setEchoMode(QLineEdit::Password);
    line->setMaxLength(shell::kMaxPasswordLength);
  }
  return edit;
}

// Font and style sheet are applied straight to the widget. The two selection buttons pass an empty
// style sheet, which leaves them unstyled.
std::shared_ptr<TGlassBtn> GlassButton(kit::XControl& parent, const QString& text, int left, int top, int width,
                                       int height, const QFont& font, const QString& style) {
  auto button = kit::CreateControl<TGlassBtn>(parent);
  button->SetText(text);
  button->SetBounds(left, top, width, height);
  button->widget()->setFont(font);
  button->widget()->setStyleSheet(style);
  return button;
}

// The list of one of the product's hooks (ALMACENESARRAY, VENDEDORESARRAY); false when the hook
// is missing or fails.
bool HookItems(const char* hook, QStringList& items) {
  // done becomes true only after the whole array has been appended. A hook that is not linked, an
  // answer that is not an array, or an error (swallowed by the empty handler) all report false.
  // After an error part-way through, items may already hold the first entries.
  bool done = false;
  xbase::GuardedStep(
      [&] {
        if (!xbase::IsLinked(hook)) return;
        const Value list = xbase::CallFunction(hook);
        if (!list.is_array()) return;
        // A non-text element becomes an empty entry rather than being dropped, so every entry
        // keeps its position from the hook's array.
        for (const Value& item : list.array()) items.append(item.is_text() ? kit::FromCp1252(item.text()) : QString());
        done = true;
      },
      [](const xbase::ErrorRef&) {});
  return done;
}

}  // namespace

// A dialog-kind form whose xbase class is the one Class() builds, so its members and methods exist
// before CreateForm runs.
VUserControl::VUserControl() : TForm(Kind::kDialog, Class()) {}

// The class is built once, as a function-local static, and shared by every window. The adapters
// below turn a member-function pointer into an xbase method: they cast the receiving Object back
// to VUserControl and ignore the call's arguments.
std::shared_ptr<const xbase::ClassInfo> VUserControl::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  auto self = [](O& o) -> VUserControl& { return static_cast<VUserControl&>(o); };
  // Void handlers answer a default-constructed Value.
  auto step = [self](void (VUserControl::*method)()) {
    return [self, method](O& o, Args) {
      (self(o).*method)();
      return Value();
    };
  };
  // answer wraps non-const bool handlers and rule wraps const ones. Two adapters are needed
  // because pointers to const and non-const member functions are different types; both wrap the
  // result as a logical Value.
  auto answer = [self](bool (VUserControl::*method)()) {
    return [self, method](O& o, Args) { return Value::Logical((self(o).*method)()); };
  };
  auto rule = [self](bool (VUserControl::*method)() const) {
    return [self, method](O& o, Args) { return Value::Logical((self(o).*method)()); };
  };
  // The Data entries declare the xbase members with their types and defaults. Each Method entry
  // makes a handler callable by its name string, which is the form the SetEvent bindings in
  // CreateForm use.
  static const auto info =
      xbase::ClassBuilder<VUserControl>("VUSERCONTROL", TForm::Class())
          .Data("aOptions", xbase::MemberType::kArray, Value::NewArray())
          .Data("lChanged", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("lKeyChanged", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("lUserOpen", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("oUser", xbase::MemberType::kAny, Value())
          .Data("aVendedores", xbase::MemberType::kAny, Value())
          .Data("bVendedores", xbase::MemberType::kAny, Value())
          .Method("FormInitialize", step(&VUserControl::FormInitialize))
          .Method("DataInitialize", step(&VUserControl::DataInitialize))
          .Method("TreeCreate", step(&VUserControl::TreeCreate))
          .Method("AlmacenesCreate", step(&VUserControl::AlmacenesCreate))
          .Method("VendedorCreate", step(&VUserControl::VendedorCreate))
          .Method("Combobox2Change", step(&VUserControl::Combobox2Change))
          .Method("Combobox2Exit", step(&VUserControl::Combobox2Exit))
          .Method("NombreExit", step(&VUserControl::NombreExit))
          .Method("ClaveChange", step(&VUserControl::ClaveChange))
          .Method("ReClaveExit", answer(&VUserControl::ReClaveExit))
          .Method("Checkbox1Change", step(&VUserControl::Checkbox1Change))
          .Method("CBxLevelChange", step(&VUserControl::CBxLevelChange))
          .Method("BtnSelecAllClick", step(&VUserControl::BtnSelecAllClick))
          .Method("BtnSelecNoneClick", step(&VUserControl::BtnSelecNoneClick))
          .Method("AlmacenesChange", step(&VUserControl::AlmacenesChange))
          .Method("VendedorChange", step(&VUserControl::VendedorChange))
          .Method("BtnGrabarClick", answer(&VUserControl::BtnGrabarClick))
          .Method("GBtnBorrarClick", answer(&VUserControl::GBtnBorrarClick))
          .Method("UserOCheckState", rule(&VUserControl::UserOCheckState))
          .Method("ReClaveCheckState", rule(&VUserControl::ReClaveCheckState))
          .Method("Checkbox1CheckState", rule(&VUserControl::Checkbox1CheckState))
          .Method("NombreCheckState", rule(&VUserControl::NombreCheckState))
          .Method("BtnGrabarCheckState", rule(&VUserControl::BtnGrabarCheckState))
          .Build();
  return info;
}

// The build order matters: oTree must exist before TreeCreate fills it, and both data lists before
// AlmacenesCreate and VendedorCreate. OnInitialize is bound last, so FormInitialize runs
// DataInitialize over a complete form.
void VUserControl::CreateForm() {
  // me is the strong reference each SetEvent binds its handler to. The two Qt lambdas below keep
  // weak references instead, so they do nothing once the window is gone.
  const xbase::ObjectRef me = shared_from_this();
  SetCaption(QStringLiteral("Control de Accesos"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(688, 435);
  widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));

  oBanner1 = Named(kit::CreateControl<kit::XBanner>(*this), "oBanner1");
  oBanner1->SetBounds(0, 0, 688, 50);
  oBanner1->widget()->setFont(kit::MakeFont({QStringLiteral("Times New Roman"), 24, true}));
  oBanner1->SetTextColor(Qt::white);
  oBanner1->SetGradient(kit::XBanner::kDefaultFrom, kNavyEnd);
  oBanner1->SetAlignment(Qt::AlignCenter);
  oBanner1->SetText(QStringLiteral("Control de Usuarios"));

  oPanel2 = Named(kit::CreateControl<TGroupBox>(*this), "oPanel2");
  oPanel2->SetText(QStringLiteral("Usuario:"));
  oPanel2->SetBounds(12, 60, 222, 226);

  oCombobox2 = Named(kit::CreateControl<TComboBox>(*oPanel2), "oCombobox2");
  oCombobox2->SetBounds(8, 24, 202, 24);
  oCombobox2->widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 10}));
  oCombobox2->SetEvent("OnChange", me, "Combobox2Change");
  // Leaving the list for another control of the window. The focus may pass through other
  // windows on the way (the wait window, a message box): what counts is the window's own last
  // focused control.
  std::weak_ptr<xbase::Object> weak_list = weak_from_this();
  // The connection's context is the list widget, so Qt drops it when that widget is destroyed. The
  // weak pointer covers a window released before that.
  QObject::connect(qApp, &QApplication::focusChanged, oCombobox2->widget(), [weak_list](QWidget*, QWidget* now) {
    auto window = std::static_pointer_cast<VUserControl>(weak_list.lock());
    // Focus moving to a widget outside this window, or to none, is ignored and leaves last_focus_
    // alone. After a message box closes, the comparison is therefore still made against the
    // control focused before it.
    if (!window || now == nullptr || window->widget() == nullptr || !window->widget()->isAncestorOf(now)) return;
    QWidget* list = window->oCombobox2->widget();
    const bool was_list = window->last_focus_ == list;
    window->last_focus_ = now;
    // Moves into the list's own child widgets do not count as leaving it. Example: list to oNombre
    // runs Combobox2Exit once; list to a message box and back to the list runs nothing. The
    // handler is invoked through kit::RunAtBoundary, not directly inside the signal.
    if (was_list && now != list && !list->isAncestorOf(now)) kit::RunAtBoundary([&] { window->Combobox2Exit(); });
  });
  oLabel6 = Label(*oPanel2, QStringLiteral("Nombre:"), 22, 68);
  oNombre = Named(kit::CreateControl<TEdit>(*oPanel2), "oNombre");
  oNombre->SetBounds(72, 64, 122, 20);
  // The name is limited to 100 characters; the password edits take their limit from
  // shell::kMaxPasswordLength instead.
  if (auto* line = qobject_cast<QLineEdit*>(oNombre->widget())) line->setMaxLength(100);
  oNombre->SetEvent("OnExit", me, "NombreExit");
  oNombre->SetEvent("OnCheckState", me, "NombreCheckState");

  oLabel3 = Label(*oPanel2, QStringLiteral("Clave:"), 33, 100);
  oClave = Named(PasswordEdit(*oPanel2, 96), "oClave");
  // Typing a password sets both lChanged and lKeyChanged. The edit's enabling follows
  // UserOCheckState, so it is off while the chosen user's file is held.
  oClave->SetEvent("OnChange", me, "ClaveChange");
  oClave->SetEvent("OnCheckState", me, "UserOCheckState");

  oLabel5 = Label(*oPanel2, QStringLiteral("Confirmar:"), 12, 124);
  oReClave = Named(PasswordEdit(*oPanel2, 120), "oReClave");
  // ReClaveExit can answer false when a non-empty confirmation differs from the password.
  oReClave->SetEvent("OnExit", me, "ReClaveExit");
  oReClave->SetEvent("OnCheckState", me, "ReClaveCheckState");

  oCheckbox1 = Named(kit::CreateControl<TCheckBox>(*oPanel2), "oCheckbox1");
  oCheckbox1->SetText(QStringLiteral("Ver Clave"));
  oCheckbox1->SetBounds(72, 144, 78, 18);
  oCheckbox1->SetEvent("OnCheckState", me, "Checkbox1CheckState");
  oCheckbox1->SetEvent("OnChange", me, "Checkbox1Change");

  oLabel1 = Label(*oPanel2, QStringLiteral("Nivel:"), 12, 172);
  oCBxLevel = Named(kit::CreateControl<TComboBox>(*oPanel2), "oCBxLevel");
  oCBxLevel->SetBounds(12, 189, 198, 25);
  oCBxLevel->SetItems({QStringLiteral("General"), QStringLiteral("Gerencia"), QStringLiteral("Administrador"),
                       QStringLiteral("Propietario"), QStringLiteral("Supervisor")});
  // Icons and colours need the underlying QComboBox. The five pictures follow the five items in
  // order, and index + 1 is the level saved, from General = 1 to Supervisor = 5.
  if (auto* list = qobject_cast<QComboBox*>(oCBxLevel->widget())) {
    const char* pictures[] = {"bUserGeneral", "bUserManager", "bUserAdministrator", "bUserOwner", "bUserSupervisor"};
    // The count 5 must match the five items set just above.
    for (int index = 0; index < 5; ++index) list->setItemIcon(index, kit::PictureIcon(QString::fromLatin1(pictures[index])));
    list->setIconSize(QSize(19, 19));
    list->setStyleSheet(QStringLiteral("QComboBox { color: yellow; background: blue; }"
                                       "QComboBox QAbstractItemView { color: yellow; background: blue; }"));
  }
  oCBxLevel->SetEvent("OnChange", me, "CBxLevelChange");
  oCBxLevel->SetEvent("OnCheckState", me, "UserOCheckState");

  // Deletion starts disabled (DataInitialize) and is enabled only when an existing user is chosen
  // (Combobox2Change).
  oGBtnBorrar = Named(GlassButton(*this, QStringLiteral("Eliminar Usuario"), 16, 292, 210, 50,
                                  kit::MakeFont({QStringLiteral("Arial"), 16}),
                                  QStringLiteral("QPushButton { color: white; background: #8b0000; }"
                                                 "QPushButton:disabled { color: #c9a0a0; background: #6b4040; }")),
                      "oGBtnBorrar");
  oGBtnBorrar->SetEvent("OnClick", me, "GBtnBorrarClick");

  oFolder1 = Named(kit::CreateControl<TTabCtrl>(*this), "oFolder1");
  oFolder1->SetBounds(248, 56, 426, 370);
  // Page 0 holds the rights tree and page 1 the data lists; the folder is set back to page 0 once
  // both are filled.
  oFolderPage1 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage1->SetText(QStringLiteral("Control de Procesos"));
  oFolderPage2 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage2->SetText(QStringLiteral("Relacion de Datos"));

  oPanel4 = Named(kit::CreateControl<TGroupBox>(*oFolderPage1), "oPanel4");
  oPanel4->SetText(QStringLiteral("Seleccionar:"));
  oPanel4->SetBounds(16, 8, 338, 58);
  // The selection buttons reuse the window's own 8-point font, with no style sheet.
  const QFont plain = widget()->font();
  oBtnSelecAll = Named(GlassButton(*oPanel4, QStringLiteral("&Todos"), 8, 16, 122, 30, plain, QString()), "oBtnSelecAll");
  oBtnSelecAll->SetEvent("OnClick", me, "BtnSelecAllClick");
  oBtnSelecAll->SetEvent("OnCheckState", me, "UserOCheckState");
  oBtnSelecNone = Named(GlassButton(*oPanel4, QStringLiteral("&Ninguno"), 136, 16, 122, 30, plain, QString()),
                        "oBtnSelecNone");
  oBtnSelecNone->SetEvent("OnClick", me, "BtnSelecNoneClick");
  oBtnSelecNone->SetEvent("OnCheckState", me, "UserOCheckState");

  oTree = Named(kit::CreateControl<TTreeView>(*oFolderPage1), "oTree");
  oTree->SetBounds(16, 72, 394, 262);
  // Sorting stays off, keeping the rows in the order of the options array, which nodes_ and every
  // check vector follow by pre-order position.
  if (QTreeView* view = oTree->tree_view()) {
    view->setSortingEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
  }
  oTree->SetEvent("OnCheckState", me, "UserOCheckState");
  std::weak_ptr<xbase::Object> weak = weak_from_this();
  // Only ticks the user makes reach TreeCheckStateChanged. ApplyChecks raises applying_checks_
  // while it rewrites the tree, so the signals from its own changes return early here instead of
  // re-entering.
  QObject::connect(&oTree->model(), &kit::CheckTreeModel::itemCheckToggled, widget(),
                   [weak](kit::CheckTreeNode* node, bool checked) {
                     auto window = std::static_pointer_cast<VUserControl>(weak.lock());
                     if (!window || window->applying_checks_) return;
                     // The node's position in pre-order, counted over the model.
                     size_t position = 0;
                     bool found = false;
                     // Each node visited before the target adds one, including every node of
                     // subtrees walked earlier. Example: root children A (with child A1) and B;
                     // clicking B gives position 2, since A is 0 and A1 is 1.
                     std::function<void(const kit::CheckTreeNode&)> walk = [&](const kit::CheckTreeNode& parent) {
                       for (const auto& child : parent.children) {
                         if (found) return;
                         if (child.get() == node) {
                           found = true;
                           return;
                         }
                         ++position;
                         walk(*child);
                       }
                     };
                     walk(window->oTree->model().root());
                     // A node that is not found in the model is ignored.
                     if (found) window->TreeCheckStateChanged(position, checked);
                   });
  // The tree is filled after the toggle handler is connected and before any user is loaded.
  TreeCreate();

  oLabel7 = Label(*oFolderPage2, QStringLiteral("Almacén Asignado:"), 32, 64, 110);
  oAlmacenes = Named(kit::CreateControl<TComboBox>(*oFolderPage2), "oAlmacenes");
  oAlmacenes->SetBounds(152, 60, 234, 25);
  oAlmacenes->SetEvent("OnChange", me, "AlmacenesChange");
  oAlmacenes->SetEvent("OnCheckState", me, "UserOCheckState");
  oLabel8 = Label(*oFolderPage2, QStringLiteral("Vendedor Asignado:"), 28, 112, 118);
  oVendedor = Named(kit::CreateControl<TComboBox>(*oFolderPage2), "oVendedor");
  oVendedor->SetBounds(152, 108, 234, 25);
  oVendedor->SetEvent("OnChange", me, "VendedorChange");
  oVendedor->SetEvent("OnCheckState", me, "UserOCheckState");
  // The hooks are called only in their matching modes. Otherwise the lists stay empty and
  // DataInitialize hides them.
  if (SettingIsOn("lMultiAlmacenes")) AlmacenesCreate();
  if (SettingIsOn("lUsuarioVendedor")) VendedorCreate();
  oFolder1->SetCurrentIndex(0);

  oBtnGrabar = Named(GlassButton(*this, QStringLiteral("&Grabar"), 12, 360, 214, 58,
                                 kit::MakeFont({QStringLiteral("Arial Narrow"), 18}),
                                 QStringLiteral("QPushButton { color: white; background: #1e9a2e; }"
                                                "QPushButton:disabled { color: #9cc9a0; background: #4a6e4f; }")),
                     "oBtnGrabar");
  // ClickFocus takes the save button out of the Tab order, so it gets the focus only by a click.
  oBtnGrabar->widget()->setFocusPolicy(Qt::ClickFocus);
  oBtnGrabar->SetEvent("OnClick", me, "BtnGrabarClick");
  oBtnGrabar->SetEvent("OnCheckState", me, "BtnGrabarCheckState");

  SetEvent("OnInitialize", me, "FormInitialize");
}

// The three Send calls share one guarded step. An error in any of them skips the rest and leaves
// those values default, and RightsOptions is still called with whatever was obtained.
void VUserControl::TreeCreate() {
  const std::shared_ptr<kit::XForm> main_form = kit::XForm::MainForm();
  Value menu, tool_bar, from_user;
  if (main_form) {
    xbase::GuardedStep(
        [&] {
          menu = main_form->Send("GetItemsMenu", {});
          tool_bar = main_form->Send("GetItemsToolBar", {});
          from_user = main_form->Send("GetItemsFromUser", {});
        },
        [](const xbase::ErrorRef&) {});
  }
  const Value options = shell::RightsOptions(menu, tool_bar, from_user);
  Set("aOptions", options);
  // nodes_ is derived from the same options array the tree is built from; the pre-order positions
  // used by every handler depend on that. The model is cleared first, so calling TreeCreate again
  // rebuilds the tree instead of appending to it.
  nodes_ = shell::RightsNodes(options);
  oTree->model().Clear();
  oTree->CreateFromArray(options.array());
}

// When the hook fails, the list is emptied and both the list and its label are hidden.
void VUserControl::AlmacenesCreate() {
  QStringList items;
  if (HookItems("ALMACENESARRAY", items)) {
    oAlmacenes->SetItems(items);
    return;
  }
  oAlmacenes->SetItems({});
  oAlmacenes->widget()->hide();
  oLabel7->widget()->hide();
}

// When the hook fails, the list is emptied and hidden; oLabel8 is not touched here.
void VUserControl::VendedorCreate() {
  QStringList items;
  if (HookItems("VENDEDORESARRAY", items)) {
    oVendedor->SetItems(items);
    return;
  }
  oVendedor->SetItems({});
  oVendedor->widget()->hide();
}

// Answers null when oUser holds no object, or an object that is not a VUser; the handlers check
// for that before using it.
std::shared_ptr<VUser> VUserControl::user() const {
  const Value value = Get("oUser");
  return value.is_object() ? std::dynamic_pointer_cast<VUser>(value.object_ref()) : nullptr;
}

// Anything but a logical true, such as a default Value or a number, reads as false.
bool VUserControl::Flag(const char* member) const {
  const Value value = Get(member);
  return value.is_logical() && value.logical();
}

void VUserControl::SetFlag(const char* member, bool value) { Set(member, Value::Logical(value)); }

// One entry per node in pre-order, as the tree reports it; BtnGrabarClick resizes the result to
// exactly nodes_.size().
std::vector<bool> VUserControl::TreeChecks() const { return oTree->Checked2Array(); }

// The guard goes up before the tree is touched and comes down only after both tree calls. That way
// any itemCheckToggled emitted while the checks are rewritten returns early in the handler
// connected in CreateForm.
void VUserControl::ApplyChecks(const std::vector<bool>& checks) {
  applying_checks_ = true;
  oTree->ItemChecked(nullptr, false);
  oTree->CheckedFromArray(checks);
  applying_checks_ = false;
}
