// The user administration window's handlers: loading a user, the enabling rules, saving and
// deleting.

#include <algorithm>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

#include "helpers/vfile.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/env.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/ttreeview.h"
#include "screen/dialogs/vmessage.h"
#include "screen/dialogs/vwait.h"
#include "shell/frame_settings.h"
#include "shell/login_rules.h"
#include "shell/user_file.h"
#include "shell/user_password.h"
#include "shell/vuser.h"
#include "shell/vusercontrol.h"

namespace {

using xbase::Value;

// The status a VUser or a removal reports when a station holds the user's file. It selects
// kHeldText over the general failure text and turns UserOCheckState off.
constexpr int kHeldByStation = 32;
// The text is padded with ten blanks. It is always item 0 of the user list; ChosenIsNew goes by
// that index, never by this text.
const QString kNewItem = QStringLiteral("Nuevo") + QString(10, QLatin1Char(' '));
// Shown by Combobox2Exit, by SaveProblem, and when a save or a removal reports kHeldByStation.
const QString kHeldText = QStringLiteral("El usuario está siendo usado en una terminal.\r\nVerifique y Reintente");

// Why a file operation failed, for the user.
QString ReasonOf(int status) {
  // Three codes and kHeldByStation have their own text; any other status is shown by its number.
  // Example: 87 gives "Error 87 del sistema.".
  switch (status) {
    case 5:
      return QStringLiteral("No hay permiso para escribir en la carpeta de usuarios.");
    case 112:
      return QStringLiteral("El disco está lleno.");
    case 123:
      return QStringLiteral("El nombre no puede usarse como usuario.");
    case kHeldByStation:
      return QStringLiteral("El archivo está en uso.");
    default:
      return QStringLiteral("Error %1 del sistema.").arg(status);
  }
}

// Whether the logged-in user is a supervisor by his file as it is stored now, not by the level
// read at the log-in: a user lowered since then administers nothing.
bool UserLoggedInIsSupervisor() {
  // TAppUser must hold a VUser, otherwise nobody qualifies. shell::StoredLevel is asked on every
  // call, so each rule that uses this rereads the stored level. Level 5 is the last item of
  // oCBxLevel.
  const Value user = Setting("TAppUser");
  if (!user.is_object()) return false;
  auto* logged = dynamic_cast<VUser*>(&user.object());
  return logged != nullptr && shell::StoredLevel(logged->name()) == 5;
}

void SetEchoShown(TEdit& edit, bool shown) {
  // Normal shows the typed text and Password masks it. Nothing happens if the widget is not a
  // QLineEdit.
  if (auto* line = qobject_cast<QLineEdit*>(edit.widget())) line->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

// Overwrites a copy of a password before it goes.
void Wipe(std::string& text) { std::fill(text.begin(), text.end(), '\0'); }

}  // namespace

// Index 0 is kNewItem and -1 means no selection; both count as a new user.
bool VUserControl::ChosenIsNew() const { return oCombobox2->selected_index() <= 0; }

// A new user's name comes from oNombre, an existing one's from the list text. Both are trimmed and
// converted by kit::ToCp1252, the form used for file names and comparisons.
std::string VUserControl::ChosenName() const {
  if (ChosenIsNew()) return kit::ToCp1252(oNombre->text().trimmed());
  return kit::ToCp1252(oCombobox2->selected_text().trimmed());
}

// Replaces oUser with a freshly New()ed VUser and clears lUserOpen, so nothing from the previously
// chosen user carries over.
void VUserControl::NewUser() {
  auto fresh = std::make_shared<VUser>();
  fresh->New();
  Set("oUser", Value::FromObject(fresh));
  SetFlag("lUserOpen", false);
}

// The full reset, run on opening and after each save and delete. It rebuilds the list from
// UserNames(), so saved or deleted users appear or vanish. Each data list is shown only in its
// mode and only when it has items, every node is unticked, and the window ends on General and
// "Nuevo" with a fresh VUser and deletion disabled.
void VUserControl::DataInitialize() {
  QStringList items = {kNewItem};
  for (const std::string& name : UserNames()) items.append(kit::FromCp1252(name));
  oCombobox2->SetItems(items);
  oLabel7->widget()->setVisible(SettingIsOn("lMultiAlmacenes"));
  oAlmacenes->widget()->setVisible(SettingIsOn("lMultiAlmacenes") && !oAlmacenes->items().isEmpty());
  oLabel8->widget()->setVisible(SettingIsOn("lUsuarioVendedor"));
  oVendedor->widget()->setVisible(SettingIsOn("lUsuarioVendedor") && !oVendedor->items().isEmpty());
  // The current row is set only when the tree has at least one row; index(0, 0) is the first
  // top-level row.
  if (QTreeView* view = oTree->tree_view(); view != nullptr && oTree->model().rowCount() > 0) {
    view->setCurrentIndex(oTree->model().index(0, 0));
  }
  oCBxLevel->Select(0);
  oCombobox2->Select(0);
  oNombre->SetValue(Value::Text(""));
  oNombre->widget()->setVisible(true);
  oLabel6->widget()->setVisible(true);
  oNombre->widget()->setFocusPolicy(Qt::StrongFocus);
  oClave->SetValue(Value::Text(""));
  oReClave->SetValue(Value::Text(""));
  SetFlag("lChanged", false);
  SetFlag("lKeyChanged", false);
  // The unticking goes through ApplyChecks, so it does not reach TreeCheckStateChanged and
  // lChanged stays false.
  ApplyChecks(std::vector<bool>(nodes_.size(), false));
  NewUser();
  oCombobox2->widget()->setFocus();
  oGBtnBorrar->SetEnabled(false);
  RequestFormState();
}

// The selection is cleared first, so an empty or unmatched text leaves nothing chosen. Both sides
// are trimmed: "Norte" matches an item "Norte   ".
void VUserControl::SelectListText(TComboBox& list, const std::string& text) {
  list.Select(-1);
  if (text.empty()) return;
  const QString wanted = kit::FromCp1252(text);
  for (int index = 0; index < list.items().size(); ++index) {
    if (list.items()[index].trimmed() == wanted.trimmed()) return list.Select(index);
  }
}

// For "Nuevo" the name edit is shown and every field is reset. For an existing user the name edit
// is hidden and deletion is enabled. The file is then opened with nFileOpen 1, its enabled rights
// are turned into node checks, the level and data lists are selected, and the file is closed.
void VUserControl::Combobox2Change() {
  if (ChosenIsNew()) {
    oNombre->widget()->setVisible(true);
    oLabel6->widget()->setVisible(true);
    oNombre->widget()->setFocusPolicy(Qt::StrongFocus);
    oClave->SetValue(Value::Text(""));
    oReClave->SetValue(Value::Text(""));
    ApplyChecks(std::vector<bool>(nodes_.size(), false));
    if (QTreeView* view = oTree->tree_view(); view != nullptr && oTree->model().rowCount() > 0) {
      view->setCurrentIndex(oTree->model().index(0, 0));
    }
    oGBtnBorrar->SetEnabled(false);
    oAlmacenes->Select(-1);
    oVendedor->Select(-1);
    oCBxLevel->Select(0);
    NewUser();
    oNombre->widget()->setFocus();
  } else {
    oNombre->widget()->setVisible(false);
    oLabel6->widget()->setVisible(false);
    oNombre->widget()->setFocusPolicy(Qt::NoFocus);
    oGBtnBorrar->SetEnabled(true);
    NewUser();
    const std::shared_ptr<VUser> current = user();
    const std::string name = ChosenName();
    current->Set("cName", Value::Text(name));
    WAITON(QStringLiteral("Usuarios"), QStringLiteral(" \r\nLeyendo información del Usuario\r\n "));
    current->Set("nFileOpen", Value::Integer(1));
    current->Open();
    SetFlag("lUserOpen", current->is_open());
    // Only what was read is shown: a file that is held or damaged shows no right.
    std::vector<bool> checks(nodes_.size(), false);
    if (current->is_open()) {
      // shell::ChecksForRights asks the VUser, right by right, whether each is enabled and answers
      // one check per node.
      checks = shell::ChecksForRights(nodes_, [&](int right) { return current->ItemEnabled(Value::Integer(right)); });
    }
    ApplyChecks(checks);
    WAITOFF();
    if (QTreeView* view = oTree->tree_view(); view != nullptr && oTree->model().rowCount() > 0) {
      view->setCurrentIndex(oTree->model().index(0, 0));
    }
    // The stored level is clamped before it becomes an index. Example: a level of 0 selects index
    // 0 (General), and 7 selects index 4 (Supervisor).
    oCBxLevel->Select(std::clamp(current->level(), 1, 5) - 1);
    oClave->SetValue(Value::Text(""));
    oReClave->SetValue(Value::Text(""));
    // Get("oUser") is the same VUser as current; the vendor and the branch are matched by the text
    // the file held.
    SelectListText(*oVendedor, Get("oUser").object().Get("cVendedor").text());
    SelectListText(*oAlmacenes, Get("oUser").object().Get("cAlmacen").text());
    current->Close();
  }
  widget()->update();
  // Loading clears both change flags. An existing user read successfully can therefore be saved at
  // once through lUserOpen, while a new user needs some edit first.
  SetFlag("lChanged", false);
  SetFlag("lKeyChanged", false);
  RequestFormState();
}

// Warns only for an existing user whose load reported kHeldByStation. It runs from the focus hook
// in CreateForm when the focus leaves the list.
void VUserControl::Combobox2Exit() {
  const std::shared_ptr<VUser> current = user();
  if (current && !ChosenIsNew() && current->status() == kHeldByStation) VMSGINFO(kHeldText);
}

// Copies the typed name into the new VUser when the edit is left. For an existing user the name
// comes from the list, so nothing happens.
void VUserControl::NombreExit() {
  if (const std::shared_ptr<VUser> current = user(); current && ChosenIsNew()) {
    current->Set("cName", Value::Text(kit::ToCp1252(oNombre->text().trimmed())));
  }
}

// lKeyChanged enables the confirmation edit through ReClaveCheckState, and it makes SaveProblem
// compare the two edits.
void VUserControl::ClaveChange() {
  SetFlag("lChanged", true);
  SetFlag("lKeyChanged", true);
  RequestFormState();
}

// An empty confirmation passes here; a mismatch is caught again at save time while lKeyChanged is
// set.
bool VUserControl::ReClaveExit() {
  if (oReClave->text().isEmpty() || oReClave->text() == oClave->text()) return true;
  VMSGINFO(QStringLiteral("Las Claves no coinciden.\r\nCorrija y Reintente"));
  return false;
}

// The text is shown only while the box is ticked and the rule still holds now. A logged-in user
// lowered since the window opened gets masked edits even with the box ticked.
void VUserControl::Checkbox1Change() {
  const bool shown = oCheckbox1->checked() && Checkbox1CheckState();
  SetEchoShown(*oClave, shown);
  SetEchoShown(*oReClave, shown);
}

void VUserControl::CBxLevelChange() {
  // Indexes 0 to 4 map to levels 1 to 5; with no selection (-1) this gives 0.
  const int level = oCBxLevel->selected_index() + 1;
  if (const std::shared_ptr<VUser> current = user()) current->Set("nLevel", Value::Integer(level));
  // A new supervisor starts with every right of the tree; his maker may untick some.
  if (ChosenIsNew() && level == 5) ApplyChecks(shell::ChecksOfEveryLeaf(nodes_));
  SetFlag("lChanged", true);
  RequestFormState();
}

// Both selection buttons overwrite every node's check under the ApplyChecks guard and then mark
// the user as changed.
void VUserControl::BtnSelecAllClick() {
  ApplyChecks(std::vector<bool>(nodes_.size(), true));
  SetFlag("lChanged", true);
  RequestFormState();
}

void VUserControl::BtnSelecNoneClick() {
  ApplyChecks(std::vector<bool>(nodes_.size(), false));
  SetFlag("lChanged", true);
  RequestFormState();
}

// The tree's checks already include the click. shell::CheckFromClick derives the full set from the
// clicked node, and that set is written back under the guard so it is not taken as new clicks.
void VUserControl::TreeCheckStateChanged(size_t node, bool checked) {
  std::vector<bool> checks = TreeChecks();
  shell::CheckFromClick(nodes_, checks, node, checked);
  ApplyChecks(checks);
  SetFlag("lChanged", true);
  RequestFormState();
}

// Cargo gets the raw list text and cAlmacen the text without trailing blanks. BtnGrabarClick later
// overwrites Cargo with its own combined form.
void VUserControl::AlmacenesChange() {
  if (const std::shared_ptr<VUser> current = user()) {
    const QString chosen = oAlmacenes->selected_text();
    current->Set("Cargo", Value::Text(kit::ToCp1252(chosen)));
    current->Set("cAlmacen", Value::Text(std::string(shell::WithoutTrailingBlanks(kit::ToCp1252(chosen)))));
  }
  SetFlag("lChanged", true);
}

void VUserControl::VendedorChange() {
  if (const std::shared_ptr<VUser> current = user()) {
    const QString chosen = oVendedor->selected_text();
    current->Set("Cargo", Value::Text(kit::ToCp1252(chosen)));
    // The same split as for the branch list: Cargo gets the raw text, and cVendedor the text
    // without trailing blanks.
    current->Set("cVendedor", Value::Text(std::string(shell::WithoutTrailingBlanks(kit::ToCp1252(chosen)))));
  }
  SetFlag("lChanged", true);
}

// True when there is no user at all. False only when the loaded user reported kHeldByStation,
// which disables every control bound to this rule.
bool VUserControl::UserOCheckState() const {
  const std::shared_ptr<VUser> current = user();
  return !current || current->status() != kHeldByStation;
}

bool VUserControl::ReClaveCheckState() const { return Flag("lKeyChanged") && UserOCheckState(); }

bool VUserControl::Checkbox1CheckState() const { return UserLoggedInIsSupervisor() && UserOCheckState(); }

bool VUserControl::NombreCheckState() const { return ChosenIsNew(); }

// Example: an existing user read successfully (lUserOpen) can be saved unchanged, while a new user
// needs some edit (lChanged) first.
bool VUserControl::BtnGrabarCheckState() const {
  return UserOCheckState() && (Flag("lChanged") || Flag("lUserOpen"));
}

// The checks run in a fixed order and the first failure wins: name present, usable as a file, not
// already on file, file not held, confirmation matching, password present when required, length,
// last supervisor.
QString VUserControl::SaveProblem(const std::string& name, const std::string& password) {
  const bool is_new = ChosenIsNew();
  if (name.empty()) {
    oNombre->widget()->setFocus();
    return QStringLiteral("Indique un nombre para el usuario.");
  }
  // An empty UserFilePath means the name cannot map to a user file.
  if (is_new && UserFilePath(name).empty()) {
    oNombre->widget()->setFocus();
    return QStringLiteral("El nombre no puede usarse como usuario.");
  }
  if (is_new && os::Env::Default()->FileExists(UserFilePath(name))) {
    oNombre->widget()->setFocus();
    return QStringLiteral("Ya existe el usuario ") + kit::FromCp1252(name) +
           QStringLiteral(".\r\nElíjalo de la lista para cambiarlo.");
  }
  if (!UserOCheckState()) return kHeldText;
  if (Flag("lKeyChanged") && oReClave->text() != oClave->text()) {
    oReClave->widget()->setFocus();
    return QStringLiteral("Las Claves no coinciden.\r\nCorrija y Reintente");
  }
  // A user whose stored password was not read (a new one, or a damaged file) needs one typed.
  if (password.empty() && (is_new || !Flag("lUserOpen"))) {
    oClave->widget()->setFocus();
    return QStringLiteral("Indique una clave para el usuario.");
  }
  // The size counts bytes after kit::ToCp1252.
  if (password.size() > size_t(shell::kMaxPasswordLength)) {
    oClave->widget()->setFocus();
    return QStringLiteral("La Clave debe tener de 1 a 12 caracteres.\r\nCorrija y Reintente");
  }
  // Only an existing user can be the last supervisor; the level passed is the one about to be
  // saved.
  if (!is_new && shell::RemovesLastSupervisor(name, oCBxLevel->selected_index() + 1)) {
    return QStringLiteral("No se puede eliminar ni cambiar de nivel al último Supervisor.");
  }
  return QString();
}

// The password is converted to a local copy that is wiped on every path after SaveProblem. On
// failure the user's status picks the message; on success the window resets through
// DataInitialize.
bool VUserControl::BtnGrabarClick() {
  const std::shared_ptr<VUser> current = user();
  if (!current) return false;
  const std::string name = ChosenName();
  std::string password = kit::ToCp1252(oClave->text());
  const QString problem = SaveProblem(name, password);
  if (!problem.isEmpty()) {
    Wipe(password);
    VMSGINFO(problem);
    return false;
  }
  // Rights that no node carries: an existing user keeps what his file held (unless he stops being
  // a supervisor), a new one has none.
  std::vector<bool> rights(shell::kUserRights, false);
  // Rights are copied only from a file that was read. Right numbers start at 1 and map to index
  // right - 1.
  if (!ChosenIsNew() && Flag("lUserOpen")) {
    for (int right = 1; right <= shell::kUserRights; ++right) rights[size_t(right - 1)] = current->ItemEnabled(Value::Integer(right));
  }
  std::vector<bool> checks = TreeChecks();
  // The resize makes the vector hold exactly one check per node, whatever length the tree
  // reported.
  checks.resize(nodes_.size(), false);
  // A stored level of 0 stands for a new user, who has no level on file yet.
  const int stored_level = ChosenIsNew() ? 0 : shell::StoredLevel(name);
  rights = shell::RightsFromChecks(nodes_, checks, std::move(rights), stored_level, oCBxLevel->selected_index() + 1);
  // Every right is disabled first and then set from the vector, so the object keeps only what
  // rights holds.
  current->OptionsDisable();
  for (int right = 1; right <= shell::kUserRights; ++right) current->ItemSet(Value::Integer(right), rights[size_t(right - 1)]);
  current->Set("cName", Value::Text(name));
  current->Set("nLevel", Value::Integer(oCBxLevel->selected_index() + 1));
  if (SettingIsOn("lMultiAlmacenes")) {
    current->Set("cAlmacen", Value::Text(std::string(shell::WithoutTrailingBlanks(kit::ToCp1252(oAlmacenes->selected_text())))));
  }
  // Cargo joins the branch text, without trailing blanks, to the first three characters of the
  // vendor text. Example: "Norte  " and "V0123" give "Norte,V01".
  current->Set("Cargo", Value::Text(std::string(shell::WithoutTrailingBlanks(kit::ToCp1252(oAlmacenes->selected_text()))) +
                                    "," + kit::ToCp1252(oVendedor->selected_text()).substr(0, 3)));
  // keep_password is decided from the typed text before Save. cPassWord is emptied right after
  // Save, so the text does not stay on the object.
  const bool keep_password = password.empty();
  current->Set("cPassWord", Value::Text(password));
  const bool saved = current->Save(name, keep_password);
  current->Set("cPassWord", Value::Text(""));
  Wipe(password);
  if (!saved) {
    const int status = current->status();
    VMSGINFO(status == kHeldByStation ? kHeldText
                                      : QStringLiteral("No se pudo grabar el usuario ") + kit::FromCp1252(name) +
                                            QStringLiteral(".\r\n") + ReasonOf(status));
    return false;
  }
  VMSGINFO(QStringLiteral("Se crearon accesos al usuario: ") + kit::FromCp1252(name));
  DataInitialize();
  return true;
}

// The order: nothing for "Nuevo", then the last-supervisor check with level 0 (as if the user were
// removed), then a confirmation that defaults to No, then the removal.
bool VUserControl::GBtnBorrarClick() {
  if (ChosenIsNew()) return false;
  const std::string name = ChosenName();
  if (shell::RemovesLastSupervisor(name, 0)) {
    VMSGINFO(QStringLiteral("No se puede eliminar ni cambiar de nivel al último Supervisor."));
    return false;
  }
  if (!VMSGYESNO(QStringLiteral(" ¿ Desea Eliminar el Usuario: \r\n") + kit::FromCp1252(name) + QStringLiteral(" ? "),
                 QString(), kMsgDefaultNo)) {
    return false;
  }
  if (const std::shared_ptr<VUser> current = user()) current->Close();
  const std::string path = UserFilePath(name);
  // The removal holds the file exclusively while it unlinks it: a file a station holds stays.
  const os::Status removed = path.empty() ? os::Status::Error(os::ErrorKind::kInvalid, 123, name, "remove")
                                          : os::Env::Default()->RemoveFile(path);
  if (!removed.ok()) {
    // The OS status is turned into the numeric code that ReasonOf and kHeldByStation are compared
    // against.
    const int status = WindowsErrorCode(removed);
    VMSGINFO(status == kHeldByStation ? kHeldText
                                      : QStringLiteral("No se pudo eliminar el usuario ") + kit::FromCp1252(name) +
                                            QStringLiteral(".\r\n") + ReasonOf(status));
    return false;
  }
  DataInitialize();
  return true;
}

// The window is created only for a supervisor. ShowModal returns when the window is dismissed, and
// Close(true) then runs.
void OpenUserControl(const std::shared_ptr<kit::XControl>& parent) {
  if (!UserLoggedInIsSupervisor()) {
    VMSGINFO(QStringLiteral("Solo un usuario Supervisor puede administrar los usuarios."));
    return;
  }
  auto window = std::make_shared<VUserControl>();
  window->New(parent);
  window->ShowModal();
  window->Close(true);
}
