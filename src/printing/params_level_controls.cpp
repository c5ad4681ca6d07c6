/*
 * Creates and drives the three level boxes and the branch and user lists of a parameter dialog,
 * plus the INI file of each level. Create places the controls and binds their events by name to
 * the form; the dialog then calls StartLevels. Each box change runs through CBxGeneralChange,
 * CBxAlmacenChange or CBxUsuarioChange: each checks only its own box, opens that level's IniFile
 * into oIni, oIniAlmacen or oIniUsuario, loads the section into the settings and calls the get_ini
 * handler. level and LevelFile then give WriteChecked the file to hand to the dialog's writer, and
 * every change ends by asking the form to re-evaluate its state.
 */
#include "printing/params_level_controls.h"

#include <algorithm>

#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/debug_output.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tform.h"
#include "shell/frame_settings.h"

using printing::BranchCodeOf;
using printing::BranchLevelFile;
using printing::GeneralLevelFile;
using printing::LoadLevelSection;
using printing::ParamsLevel;
using printing::UserChoices;
using printing::UserChoicesFromFolder;
using printing::UserLevelFile;

namespace {

std::shared_ptr<TCheckBox> LevelBox(TForm& form, const QString& text, int left, int top, int width) {
  auto box = kit::CreateControl<TCheckBox>(form);
  box->SetText(text);
  // The substitute of the Windows font is wider: the caption keeps its room.
  width = std::max(width, box->widget()->fontMetrics().horizontalAdvance(text) + 24);
  box->SetBounds(left, top, width, 18);
  return box;
}

std::shared_ptr<TComboBox> LevelList(TForm& form, int left, int top) {
  auto list = kit::CreateControl<TComboBox>(form);
  list->SetBounds(left, top, 286, 21);
  return list;
}

void Unavailable(const char* level, const std::string& name) {
  // Only writes a debug line, with an empty name for the general level; the caller decides what
  // happens to the box.
  os::DebugOutput(std::string("Par\xE1metros: sin archivo para el nivel ") + level + " \"" + name + "\"");
}

}  // namespace

ParamsLevelControls::ParamsLevelControls(std::string section, os::Env* env) : section_(std::move(section)), env_(env) {}

void ParamsLevelControls::SetHandlers(std::function<void()> get_ini, std::function<void()> any_changed) {
  get_ini_ = std::move(get_ini);
  any_changed_ = std::move(any_changed);
}

void ParamsLevelControls::Create(TForm& form, const Layout& layout) {
  form_ = &form;
  // shared_from_this requires the form to be owned by a shared_ptr before Create runs.
  const xbase::ObjectRef self = form.shared_from_this();
  // The handlers hold the form only weakly, so they don't keep it alive, and they answer false
  // once it is gone.
  std::weak_ptr<xbase::Object> weak = self;
  // A level without a file cannot be chosen.
  const auto available = [weak](std::function<bool()> rule) {
    return kit::NativeHandler([weak, rule = std::move(rule)](std::span<const xbase::Value>) {
      return xbase::Value::Logical(weak.lock() != nullptr && rule());
    });
  };

  oCBxGeneral = LevelBox(form, QStringLiteral("Aplicar Cambios Globales"), layout.box_left, layout.general_top, 150);
  // The general box starts checked, so level() is kGeneral until StartLevels or the user picks
  // another box.
  oCBxGeneral->SetChecked(true);
  oCBxGeneral->SetEvent("OnChange", self, "CBxGeneralChange");
  oCBxGeneral->SetEvent("OnCheckState", available([] { return GeneralLevelFile().has_value(); }));

  oCBxAlmacen = LevelBox(form, QStringLiteral("Aplicar Cambios a Sucursal"), layout.box_left, layout.branch_top, 154);
  oCBxUsuario = LevelBox(form, QStringLiteral("Aplicar Cambios a Usuario"), layout.box_left, layout.user_top, 154);
  // The lists stand right of the widest box.
  const int list_left = std::max({layout.list_left, oCBxAlmacen->widget()->geometry().right() + 6,
                                  oCBxUsuario->widget()->geometry().right() + 6});
  oCBxAlmacen->SetEvent("OnChange", self, "CBxAlmacenChange");
  oCBxAlmacen->SetEvent("OnCheckState", available([this] { return BranchFile().has_value(); }));
  oAlmacen = LevelList(form, list_left, layout.branch_list_top);
  oAlmacen->SetEvent("OnChange", self, "AlmacenChange");
  // The lists' state is bound to the form's AlmacenCheckState and UsuarioCheckState, which the
  // dialog forwards here; each list follows its box's check.
  oAlmacen->SetEvent("OnCheckState", self, "AlmacenCheckState");
  AlmacenCreate();

  oCBxUsuario->SetEvent("OnChange", self, "CBxUsuarioChange");
  oCBxUsuario->SetEvent("OnCheckState", available([this] { return UserFile().has_value(); }));
  oUsuario = LevelList(form, list_left, layout.user_list_top);
  oUsuario->SetEvent("OnChange", self, "UsuarioChange");
  oUsuario->SetEvent("OnCheckState", self, "UsuarioCheckState");
  UsuarioCreate();
}

void ParamsLevelControls::FormCreate() {
  const std::optional<std::string> path = GeneralLevelFile();
  // Without a general file name, oIni stays null. CBxGeneralChange then only reports it, and
  // WriteChecked refuses a general save.
  oIni = path ? std::make_unique<kit::IniFile>(*path, env_) : nullptr;
}

void ParamsLevelControls::UsuarioCreate() {
  const UserChoices choices = UserChoicesFromFolder();
  oUsuario->SetItems(choices.names);
  oUsuario->Select(choices.selected);
}

bool ParamsLevelControls::AlmacenCheckState() const { return oCBxAlmacen->checked(); }

bool ParamsLevelControls::UsuarioCheckState() const { return oCBxUsuario->checked(); }

bool ParamsLevelControls::multi_branch() const { return SettingIsOn("lMultiAlmacenes"); }

std::optional<std::string> ParamsLevelControls::BranchFile() const {
  // An empty list text falls back to AppData:cAlmacen through BranchCodeOf.
  return BranchLevelFile(BranchCodeOf(oAlmacen->selected_text()));
}

std::optional<std::string> ParamsLevelControls::UserFile() const {
  return UserLevelFile(kit::ToCp1252(oUsuario->selected_text()));
}

void ParamsLevelControls::CheckAlone(TCheckBox& box) {
  // The given box ends up checked and the other two unchecked.
  for (TCheckBox* each : {oCBxGeneral.get(), oCBxAlmacen.get(), oCBxUsuario.get()}) each->SetChecked(each == &box);
}

void ParamsLevelControls::Reevaluate() {
  if (form_ != nullptr) form_->RequestFormState();
}

void ParamsLevelControls::CBxGeneralChange() {
  // Only checking does work here; unchecking the general box just re-evaluates the form.
  if (oCBxGeneral->checked()) {
    CheckAlone(*oCBxGeneral);
    // The general file name is read again on every check, so oIni follows the current settings.
    FormCreate();
    if (oIni) {
      LoadLevelSection(oIni->path(), section_);
    } else {
      Unavailable("general", "");
    }
    if (get_ini_) get_ini_();
  }
  Reevaluate();
}

void ParamsLevelControls::CBxAlmacenChange() {
  if (oCBxAlmacen->checked()) {
    const std::optional<std::string> path = BranchFile();
    // With no usable file, the box is unchecked again, so a level without a file never stays
    // checked; any_changed still runs.
    if (path) {
      CheckAlone(*oCBxAlmacen);
      oIniAlmacen = std::make_unique<kit::IniFile>(*path, env_);
      LoadLevelSection(*path, section_);
      if (get_ini_) get_ini_();
    } else {
      Unavailable("sucursal", BranchCodeOf(oAlmacen->selected_text()));
      oCBxAlmacen->SetChecked(false);
    }
  }
  if (any_changed_) any_changed_();
  Reevaluate();
}

void ParamsLevelControls::CBxUsuarioChange() {
  if (oCBxUsuario->checked()) {
    const std::optional<std::string> path = UserFile();
    if (path) {
      CheckAlone(*oCBxUsuario);
      oIniUsuario = std::make_unique<kit::IniFile>(*path, env_);
      LoadLevelSection(*path, section_);
      if (get_ini_) get_ini_();
    } else {
      Unavailable("usuario", kit::ToCp1252(oUsuario->selected_text()));
      oCBxUsuario->SetChecked(false);
    }
  }
  // Outside multi-branch mode, leaving no box checked brings the general level back. In
  // multi-branch mode all three boxes may stay unchecked, so level() is kNone and a save writes
  // nothing.
  if (!oCBxUsuario->checked() && !oCBxAlmacen->checked() && !oCBxGeneral->checked() && !multi_branch()) {
    // Back at the general level, the grid shows what a save there would write.
    oCBxGeneral->SetChecked(true);
    CBxGeneralChange();
  }
  if (any_changed_) any_changed_();
  Reevaluate();
}

void ParamsLevelControls::StartLevels() {
  if (multi_branch()) {
    // An empty text makes BranchCodeOf return AppData:cAlmacen, the current branch.
    const std::string code = BranchCodeOf(QString());
    const std::optional<std::string> path = BranchLevelFile(code);
    if (!path) {
      Unavailable("sucursal", code);
    } else if (env_->FileExists(*path)) {
      oIniAlmacen = std::make_unique<kit::IniFile>(*path, env_);
      oCBxAlmacen->SetChecked(true);
      CBxAlmacenChange();
    }
  } else {
    // The general box stays checked though hidden, so here the level is general unless the user's
    // file checks the user box below.
    oAlmacen->widget()->hide();
    oCBxAlmacen->widget()->hide();
    oCBxGeneral->widget()->hide();
  }
  // An empty selection means the logged-in user is not in the list (selected -1).
  if (!oUsuario->selected_text().isEmpty()) {
    const std::optional<std::string> path = UserFile();
    if (!path) {
      Unavailable("usuario", kit::ToCp1252(oUsuario->selected_text()));
    } else if (env_->FileExists(*path)) {
      oIniUsuario = std::make_unique<kit::IniFile>(*path, env_);
      oCBxUsuario->SetChecked(true);
      CBxUsuarioChange();
    }
  }
  if (!GeneralLevelFile()) Unavailable("general", "");
}

ParamsLevel ParamsLevelControls::level() const {
  if (oCBxGeneral->checked()) return ParamsLevel::kGeneral;
  // The general box is checked first. A checked branch box counts only in multi-branch mode;
  // otherwise it falls through to the user box or none.
  if (oCBxAlmacen->checked() && multi_branch()) return ParamsLevel::kBranch;
  if (oCBxUsuario->checked()) return ParamsLevel::kUser;
  return ParamsLevel::kNone;
}

kit::IniFile* ParamsLevelControls::LevelFile(ParamsLevel level) const {
  switch (level) {
    case ParamsLevel::kGeneral: return oIni.get();
    case ParamsLevel::kBranch: return oIniAlmacen.get();
    case ParamsLevel::kUser: return oIniUsuario.get();
    case ParamsLevel::kNone: return nullptr;
  }
  // Reached only for a value outside the enum's four members.
  return nullptr;
}

bool ParamsLevelControls::WriteChecked(const std::function<bool(kit::IniFile&, ParamsLevel)>& write) const {
  const ParamsLevel checked = level();
  // With no box checked, the save counts as done, so the dialog may close without writing.
  if (checked == ParamsLevel::kNone) return true;
  kit::IniFile* ini = LevelFile(checked);
  // For example, the general box is checked but FormCreate found no general file name, so oIni is
  // null.
  if (ini == nullptr) {
    VMSGSTOP(QStringLiteral("No se pudieron grabar los parámetros: el nivel elegido no tiene archivo."));
    return false;
  }
  // The writer's own result decides whether the dialog stays open.
  return write(*ini, checked);
}
