/*
 * Drives the users-administration window (VUserControl) through its real Qt widgets under gtest,
 * inside the window's own modal loop. The fixture installs an EntriesFrame as the main form that
 * supplies the rights entries, writes user files into a per-test users folder, and puts a
 * logged-in user into AppData. Run then opens the window, and a zero-delay timer plays the test's
 * steps once the window is active, then cancels it. Message boxes titled "Control de Accesos" are
 * caught by a BoxDriver, which records their text in messages_ and answers them. Each test then
 * checks widget state, the recorded messages, and the user files that were written or left
 * untouched.
 */
#include "shell/vusercontrol.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/ttreeview.h"
#include "shell/user_password.h"
#include "shell/vuser.h"
#include "support/modal_boxes.h"
#include "support/qt_application.h"
#include "user_files.h"

namespace {

using user_files::ReadBytes;
using xbase::Value;

// Refusal text shown when a user's file is held by another process; the expected messages add
// "\r\nVerifique y Reintente" after it.
const char kHeldMessage[] = "El usuario est\xC3\xA1 siendo usado en una terminal.";

// A main form that answers the rights entries as the product's main window does.
class EntriesFrame : public kit::XForm {
 public:
  // Class() is passed to XForm so that this form's method table includes the three entries methods
  // below.
  EntriesFrame() : XForm(Kind::kDialog, Class()) {}
  static std::shared_ptr<const xbase::ClassInfo> Class() {
    using O = xbase::Object;
    using Args = std::span<const Value>;
    // Built once per process and shared by every EntriesFrame. Each method ignores its object and
    // arguments and returns one field of user_files::ProductEntries(), so the window's rights tree
    // always comes from that fixed data.
    static const auto info = xbase::ClassBuilder<EntriesFrame>("ENTRIESFRAME", kit::XForm::Class())
                                 .Method("GetItemsMenu", [](O&, Args) { return user_files::ProductEntries().menu; })
                                 .Method("GetItemsToolBar", [](O&, Args) { return user_files::ProductEntries().tool_bar; })
                                 .Method("GetItemsFromUser", [](O&, Args) { return user_files::ProductEntries().from_user; })
                                 .Build();
    return info;
  }
};

// Members are constructed in declaration order, so the Qt application exists before the users
// folder and the box driver, and is destroyed after them.
class VUserControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The minimum iteration count keeps hashing in Save and PassWOk fast; TearDown resets it.
    shell::SetPasswordIterations(shell::kMinPasswordIterations);
    frame_ = std::make_shared<EntriesFrame>();
    frame_->New();
    // The frame is created before it becomes the main form; each window opened later takes frame_
    // as its owner.
    kit::XForm::SetMainForm(frame_);
  }
  void TearDown() override {
    // The main-form pointer is cleared before the frame closes, so the pointer never refers to a
    // closed form.
    kit::XForm::SetMainForm(nullptr);
    frame_->Close(true);
    shell::ResetPasswordIterations();
    // Stops any debug log a test opened, such as the one in
    // RefusedSavesAndDeletesLeaveEveryFileAsItWas.
    os::SetDebugFile("");
  }

  // Creates and saves one user file. With an empty granted list, the rights a new user starts with
  // are kept as they are. Otherwise OptionsDisable runs first and then each listed right number is
  // enabled. A failed save is reported, but the user is still returned.
  std::shared_ptr<VUser> AddUser(const std::string& name, const std::string& password, int level,
                                 const std::vector<int>& granted = {}) {
    auto user = std::make_shared<VUser>();
    user->New();
    user->Reset(name);
    user->Set("cPassWord", Value::Text(password));
    user->Set("nLevel", Value::Integer(level));
    if (!granted.empty()) {
      user->OptionsDisable();
      for (int right : granted) user->ItemSet(Value::Integer(right), true);
    }
    EXPECT_TRUE(user->Save());
    return user;
  }
  // The logged-in user: a supervisor whose file this process holds, as after the start.
  void LogIn(const std::string& name) {
    auto user = AddUser(name, "Jefe", 5);
    // Lock makes this process hold JEFE's file, so the window treats JEFE as the own user and
    // disables editing it; status 0 confirms the lock was taken.
    user->Lock();
    ASSERT_EQ(user->status(), 0);
    AppData().AddData("TAppUser", Value::FromObject(user));
  }
  // A logged-in supervisor whose file is not in this users folder.
  void LogInElsewhere() {
    // Never saved, so no file exists for it. SUPER then stays the only stored supervisor, and no
    // listed user counts as the own one.
    auto user = std::make_shared<VUser>();
    user->New();
    user->Reset("REMOTO");
    user->Set("nLevel", Value::Integer(5));
    AppData().AddData("TAppUser", Value::FromObject(user));
  }

  // Runs `steps` in the shown window, then closes it.
  void Run(const std::function<void(VUserControl&)>& steps) {
    auto window = std::make_shared<VUserControl>();
    window->New(frame_);
    window_ = window.get();
    // A zero-delay timer fires only once ShowModal's event loop is running, so the steps run
    // inside the modal loop. EndModal with cancel then lets ShowModal return.
    QTimer::singleShot(0, [window, steps] {
      // The user works in the window once it is the active one, as on a desktop.
      QApplication::setActiveWindow(window->widget());
      EXPECT_TRUE(QTest::qWaitForWindowActive(window->widget()));
      steps(*window);
      window->EndModal(kit::kResultCancel);
    });
    window->ShowModal();
    // window_ is valid only while Run is executing.
    window->Close(true);
    window_ = nullptr;
  }

  static void Choose(VUserControl& window, const QString& name) {
    auto* combo = qobject_cast<QComboBox*>(window.oCombobox2->widget());
    // An empty name picks index 0, the "Nuevo" entry used to create a user; a name that is not
    // listed fails the assertion.
    const int index = name.isEmpty() ? 0 : combo->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    // Focusing the combo first means a later focus move triggers the window's leaving-the-list
    // handling.
    combo->setFocus();
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's pick
    // would emit it.
    emit combo->activated(index);
  }
  static void Type(TEdit& edit, const QString& text) {
    edit.widget()->setFocus();
    // Selecting all first makes the typed text replace whatever the edit held; keyClicks sends
    // real key events so the window's text-change handling runs.
    qobject_cast<QLineEdit*>(edit.widget())->selectAll();
    QTest::keyClicks(edit.widget(), text);
  }
  static void Level(VUserControl& window, int level) {
    auto* combo = qobject_cast<QComboBox*>(window.oCBxLevel->widget());
    // Combo indexes start at zero and levels at one: level 5 is index 4, and level 2 shows as
    // "Gerencia".
    combo->setCurrentIndex(level - 1);
    emit combo->activated(level - 1);
  }
  // Ticks node `position` (pre-order) as a click on its check box does.
  static void Tick(VUserControl& window, size_t position, bool checked = true) {
    // Counts nodes in pre-order across the whole tree. With this tree, position 0 is "Accesos",
    // position 1 its first child "Catálogo", and position 5 is "Acceso Rápido". Setting
    // CheckStateRole on the model is what a click on the node's box does.
    kit::CheckTreeModel& model = window.oTree->model();
    size_t at = 0;
    std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
      for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // The post-increment compares before counting, so a matching node returns before its
        // children are visited.
        if (at++ == position) return index;
        if (QModelIndex inner = find(index); inner.isValid()) return inner;
      }
      return {};
    };
    const QModelIndex index = find(QModelIndex());
    ASSERT_TRUE(index.isValid());
    model.setData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
  // Index is the right number minus one, so right 47 is rights[46]. Rights 1 to 300 are read from
  // the saved file.
  static std::vector<bool> Rights(const std::string& name) {
    auto user = std::make_shared<VUser>();
    user->Open(name);
    std::vector<bool> rights;
    for (int right = 1; right <= 300; ++right) rights.push_back(user->ItemEnabled(Value::Integer(right)));
    return rights;
  }
  // True if any recorded box text contains text as a substring.
  bool Said(const char* text) const {
    for (const std::string& message : messages_) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  testing_support::QtApplication application_;
  user_files::UsersFolder folder_;
  std::shared_ptr<EntriesFrame> frame_;
  VUserControl* window_ = nullptr;
  std::vector<std::string> messages_;
  // Picks the answer given to yes/no boxes; boxes without a "&Si" button are always accepted.
  bool answer_yes_ = true;
  // The second lambda limits the driver to boxes titled "Control de Accesos"; other boxes are not
  // handled here.
  testing_support::BoxDriver driver_{[this](QWidget* box) {
                                       messages_.push_back(testing_support::BoxText(box).toStdString());
                                       if (testing_support::Button(box, QStringLiteral("&Si")) != nullptr) {
                                         return testing_support::Click(box, answer_yes_ ? QStringLiteral("&Si")
                                                                                        : QStringLiteral("&No"));
                                       }
                                       testing_support::Click(box, QStringLiteral("&Aceptar"));
                                     },
                                     [](QWidget* box) { return box->windowTitle() == QStringLiteral("Control de Accesos"); }};
};

TEST_F(VUserControlTest, OnlyALoggedInSupervisorOpensTheWindow) {
  AddUser("CAJA", "Caja", 1);
  // On level 0 no user is put into AppData at all; levels 1 and 4 are users below supervisor.
  for (int level : {0, 1, 4}) {
    messages_.clear();
    if (level > 0) {
      auto user = std::make_shared<VUser>();
      user->New();
      user->Set("nLevel", Value::Integer(level));
      AppData().AddData("TAppUser", Value::FromObject(user));
    }
    // Refused before any window appears, so the supervisor message is the only recorded message.
    OpenUserControl(frame_);
    EXPECT_EQ(messages_, (std::vector<std::string>{"Solo un usuario Supervisor puede administrar los usuarios."}))
        << level;
  }
  // The level that counts is the one the user's file holds now, not the one read at the log-in.
  for (const auto& [in_memory, stored] : {std::pair{5, 1}, std::pair{1, 5}}) {
    messages_.clear();
    // Rewrites JEFE's file on each pass with the stored level of that pass.
    AddUser("JEFE", "Jefe", stored);
    auto user = std::make_shared<VUser>();
    user->New();
    user->Reset("JEFE");
    user->Set("nLevel", Value::Integer(in_memory));
    AppData().AddData("TAppUser", Value::FromObject(user));
    bool opened = false;
    // The timer fires inside OpenUserControl's modal loop. It closes the window if the window is
    // showing; otherwise opened stays false.
    QTimer::singleShot(0, [&] {
      if (QWidget* window = QApplication::activeModalWidget();
          window != nullptr && window->windowTitle() == QStringLiteral("Control de Accesos")) {
        opened = true;
        window->close();
      }
    });
    OpenUserControl(frame_);
    EXPECT_EQ(opened, stored == 5) << in_memory;
    EXPECT_EQ(messages_.empty(), stored == 5) << in_memory;
  }
}

TEST_F(VUserControlTest, TheWindowShowsTheUsersAndTheTreeAndAHeldUserCannotBeChanged) {
  LogIn("JEFE");
  AddUser("ANA", "Ana", 2, {47, 131});
  Run([&](VUserControl& window) {
    // The first entry is the padded "Nuevo" item; the saved users follow it.
    EXPECT_EQ(window.oCombobox2->items(), (QStringList{QStringLiteral("Nuevo          "), "ANA", "JEFE"}));
    EXPECT_EQ(window.oTree->GetItems(),
              QStringLiteral("m1Accesos\r\ni2Catálogo\r\ni2Diario\r\nm2Reportes\r\nm3Fondo Fijo\r\ni4Acceso Rápido\r\n"
                             "m1Botones\r\ni2Herramientas del Sistema\r\nm1Otros Controles\r\ni2Parámetros\r\n"
                             "i2Instalación de Datos\r\ni2Normalización de Datos\r\n"
                             "i2Edición Directa en Catálogos (Supervisor)\r\ni2Elegir Impresora en la Vista Previa\r\n"));
    // Save and delete stay disabled while the "Nuevo" entry is selected and nothing has been
    // edited.
    EXPECT_FALSE(window.oBtnGrabar->enabled()) << "nothing changed";
    EXPECT_FALSE(window.oGBtnBorrar->enabled());

    Choose(window, "ANA");
    // One value per node in pre-order, 14 in all. ANA's right 47 ticks "Acceso Rápido" (position
    // 5), and in this data a parent shows ticked when a child is ticked, so positions 0, 3 and 4
    // are ticked too.
    EXPECT_EQ(window.TreeChecks(), (std::vector<bool>{true, false, false, true, true, true, false, false, true, true,
                                                      false, false, false, false}));
    EXPECT_EQ(window.oCBxLevel->selected_text(), "Gerencia");
    EXPECT_EQ(window.oClave->text(), "") << "no stored password is shown";
    EXPECT_TRUE(window.oBtnGrabar->enabled());
    EXPECT_TRUE(window.oGBtnBorrar->enabled());
    // Retyping the password is enabled only after a new password is typed.
    EXPECT_FALSE(window.oReClave->enabled()) << "the password was not changed";
    Type(*window.oClave, "x");
    EXPECT_TRUE(window.oReClave->enabled());

    // The own user and a user that another station holds: seen, every editing control disabled.
    user_files::HeldInChild held(folder_.File("ANA").string());
    ASSERT_TRUE(held.held());
    // JEFE is held by this process through LogIn; ANA is held by the child process. Both must be
    // view-only.
    for (const char* name : {"JEFE", "ANA"}) {
      // The previous pass's message box took activation, so the window is activated again before
      // the next pick.
      QApplication::setActiveWindow(window.widget());
      ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget()));
      Choose(window, name);
      for (kit::XControl* control :
           std::initializer_list<kit::XControl*>{window.oClave.get(), window.oReClave.get(), window.oCBxLevel.get(),
                                                 window.oCheckbox1.get(), window.oBtnSelecAll.get(),
                                                 window.oBtnSelecNone.get(), window.oTree.get(),
                                                 window.oBtnGrabar.get()}) {
        EXPECT_FALSE(control->enabled()) << name << " " << control->widget()->objectName().toStdString();
      }
      messages_.clear();
      // Moving focus off the list triggers the check that reports the held user.
      window.oGBtnBorrar->widget()->setFocus();  // leaving the list
      QApplication::processEvents();
      EXPECT_EQ(messages_, (std::vector<std::string>{std::string(kHeldMessage) + "\r\nVerifique y Reintente"})) << name;
    }
  });
}

TEST_F(VUserControlTest, SavesNewAndExistingUsersKeepingThePasswordAndTheRightsNoNodeCarries) {
  LogIn("JEFE");
  AddUser("ANA", "Vieja1", 2, {3, 47, 131, 229, 200});
  Run([&](VUserControl& window) {
    // A new user: General, only "Acceso Rápido" ticked.
    Choose(window, "");
    Type(*window.oNombre, "CAJERO");
    Type(*window.oClave, "Caja12");
    Type(*window.oReClave, "Caja12");
    // "Ver Clave" shows what was typed in both edits, and masks it again.
    auto* show = qobject_cast<QAbstractButton*>(window.oCheckbox1->widget());
    ASSERT_TRUE(show->isEnabled());
    show->click();
    for (TEdit* edit : {window.oClave.get(), window.oReClave.get()}) {
      EXPECT_EQ(qobject_cast<QLineEdit*>(edit->widget())->echoMode(), QLineEdit::Normal);
    }
    show->click();
    EXPECT_EQ(qobject_cast<QLineEdit*>(window.oClave->widget())->echoMode(), QLineEdit::Password);
    // Position 5 is "Acceso Rápido", which carries right 47 (cajero[46] below).
    Tick(window, 5);
    EXPECT_EQ(window.TreeChecks(), (std::vector<bool>{true, false, false, true, true, true, false, false, false, false,
                                                      false, false, false, false}));
    ASSERT_TRUE(window.oBtnGrabar->enabled());
    EXPECT_TRUE(window.BtnGrabarClick());
    EXPECT_TRUE(Said("Se crearon accesos al usuario: CAJERO"));
    // Four entries: "Nuevo", ANA, CAJERO and JEFE.
    EXPECT_EQ(window.oCombobox2->items().size(), 4) << "the list is read again";

    // An existing user: a lower level, the system button and the parameters unticked, the
    // password left empty.
    Choose(window, "ANA");
    Level(window, 1);
    // Positions 7 and 9 are "Herramientas del Sistema" and "Parámetros"; below, rights 3 and 131
    // end up off for ANA.
    Tick(window, 7, false);
    Tick(window, 9, false);
    EXPECT_TRUE(window.BtnGrabarClick());
  });
  std::vector<bool> cajero = Rights("CAJERO");
  EXPECT_TRUE(cajero[46]);
  // None of these rights was ticked for the new user, so none is saved.
  for (int right : {3, 131, 132, 133, 229, 230}) EXPECT_FALSE(cajero[size_t(right - 1)]) << right;
  auto cajero_user = std::make_shared<VUser>();
  cajero_user->Open("CAJERO");
  EXPECT_EQ(cajero_user->level(), 1);
  EXPECT_TRUE(cajero_user->PassWOk("Caja12"));
  cajero_user->Close();

  const std::vector<bool> ana = Rights("ANA");
  EXPECT_TRUE(ana[46]);
  EXPECT_FALSE(ana[2]);
  EXPECT_FALSE(ana[130]) << "131 unticked";
  EXPECT_TRUE(ana[228]) << "229 ticked as loaded";
  // Right 200 has no node in the tree, so it keeps its stored value for a user below supervisor.
  EXPECT_TRUE(ana[199]) << "200: no node carries it, and ANA stays below supervisor";
  auto ana_user = std::make_shared<VUser>();
  ana_user->Open("ANA");
  EXPECT_EQ(ana_user->level(), 1);
  // An empty password field on an existing user keeps the stored password.
  EXPECT_TRUE(ana_user->PassWOk("Vieja1")) << "the old password still logs in";
  ana_user->Close();

  // A new password for an existing user.
  Run([&](VUserControl& window) {
    Choose(window, "ANA");
    Type(*window.oClave, "Nueva2");
    Type(*window.oReClave, "Nueva2");
    EXPECT_TRUE(window.BtnGrabarClick()) << ::testing::PrintToString(messages_);
  });
  // ana_user was closed above and is opened again to read the new password.
  ana_user->Open("ANA");
  EXPECT_TRUE(ana_user->PassWOk("Nueva2"));
  EXPECT_FALSE(ana_user->PassWOk("Vieja1"));
}

TEST_F(VUserControlTest, ANewSupervisorStartsWithEveryRightAndALoweredOneKeepsOnlyWhatIsTicked) {
  LogIn("JEFE");
  AddUser("VIEJO", "Viejo1", 5);  // every right, as the first user has them
  Run([&](VUserControl& window) {
    Choose(window, "");
    Type(*window.oNombre, "NUEVO");
    Type(*window.oClave, "Nuevo1");
    Type(*window.oReClave, "Nuevo1");
    // Raising a new user to level 5 ticks every leaf, as given by ChecksOfEveryLeaf for the
    // window's nodes.
    Level(window, 5);
    EXPECT_EQ(window.TreeChecks(), shell::ChecksOfEveryLeaf(window.nodes()));
    // Position 13 is the last node, "Elegir Impresora en la Vista Previa", which carries right
    // 230.
    Tick(window, 13, false);  // 230, unticked by the maker
    EXPECT_TRUE(window.BtnGrabarClick());

    Choose(window, "VIEJO");
    Level(window, 1);
    // "Select none" clears every tick before the save.
    qobject_cast<QAbstractButton*>(window.oBtnSelecNone->widget())->click();
    EXPECT_TRUE(window.BtnGrabarClick());
  });
  const std::vector<bool> nuevo = Rights("NUEVO");
  for (int right : {3, 47, 131, 132, 133, 229}) EXPECT_TRUE(nuevo[size_t(right - 1)]) << right;
  // nuevo[229] is right 230.
  EXPECT_FALSE(nuevo[229]) << "230, unticked";
  const std::vector<bool> viejo = Rights("VIEJO");
  // Unlike ANA above, VIEJO was a supervisor, so after lowering it even the rights that no node
  // carries are dropped: all 300 are off.
  for (int right = 1; right <= 300; ++right) EXPECT_FALSE(viejo[size_t(right - 1)]) << right;
}

TEST_F(VUserControlTest, RefusedSavesAndDeletesLeaveEveryFileAsItWas) {
  // Logged in from elsewhere, so SUPER is the only stored supervisor and neither listed user is
  // the own one.
  LogInElsewhere();
  AddUser("SUPER", "Super1", 5);
  AddUser("ANA", "Ana1", 2, {47});
  // Everything written to the debug log during the cases is kept, so passwords can be searched for
  // afterwards.
  const std::string debug_log = (folder_.root() / "debug.txt").string();
  os::SetDebugFile(debug_log);
  // Byte snapshots that each case must leave unchanged.
  const std::string super_bytes = ReadBytes(folder_.File("SUPER"));
  const std::string ana_bytes = ReadBytes(folder_.File("ANA"));
  struct Case {
    const char* name;
    std::function<void(VUserControl&)> steps;
    std::string said;
  };
  const Case cases[] = {
      {"nombre existente",
       [](VUserControl& w) {
         Choose(w, "");
         // Lower-case "ana" still clashes with ANA, and the message repeats the name as typed.
         Type(*w.oNombre, "ana");
         Type(*w.oClave, "Otra99");
         Type(*w.oReClave, "Otra99");
         EXPECT_FALSE(w.BtnGrabarClick());
       },
       "Ya existe el usuario ana.\r\nEl\xC3\xADjalo de la lista para cambiarlo."},
      {"nombre inválido",
       [](VUserControl& w) {
         Choose(w, "");
         Type(*w.oNombre, "a/b");
         Type(*w.oClave, "Otra99");
         EXPECT_FALSE(w.BtnGrabarClick());
       },
       "El nombre no puede usarse como usuario."},
      {"claves distintas",
       [](VUserControl& w) {
         Choose(w, "ANA");
         Type(*w.oClave, "Secreto7");
         Type(*w.oReClave, "Secreto8");
         EXPECT_FALSE(w.BtnGrabarClick());
       },
       "Las Claves no coinciden.\r\nCorrija y Reintente"},
      {"sin clave",
       [](VUserControl& w) {
         Choose(w, "");
         Type(*w.oNombre, "NUEVO");
         // Level is set but no password is typed, which leads to the missing-password refusal.
         Level(w, 3);
         EXPECT_FALSE(w.BtnGrabarClick());
       },
       "Indique una clave para el usuario."},
      {"sin nombre",
       [](VUserControl& w) {
         Choose(w, "");
         Type(*w.oClave, "Otra99");
         Type(*w.oReClave, "Otra99");
         EXPECT_FALSE(w.BtnGrabarClick());
       },
       "Indique un nombre para el usuario."},
      {"último supervisor, nivel",
       [](VUserControl& w) {
         Choose(w, "SUPER");
         // Lowering the only supervisor is refused, just as deleting it is in the next case.
         Level(w, 4);
         EXPECT_FALSE(w.BtnGrabarClick());
       },
       "No se puede eliminar ni cambiar de nivel al \xC3\xBAltimo Supervisor."},
      {"último supervisor, borrar",
       [](VUserControl& w) {
         Choose(w, "SUPER");
         EXPECT_FALSE(w.GBtnBorrarClick());
       },
       "No se puede eliminar ni cambiar de nivel al \xC3\xBAltimo Supervisor."},
      {"ocupado al grabar",
       [this](VUserControl& w) {
         Choose(w, "ANA");
         Level(w, 3);
         // The file is held only after ANA was chosen, so the refusal comes from the save itself.
         user_files::HeldInChild held(folder_.File("ANA").string());
         ASSERT_TRUE(held.held());
         EXPECT_FALSE(w.BtnGrabarClick());
       },
       std::string(kHeldMessage) + "\r\nVerifique y Reintente"},
  };
  // Each case runs in a fresh window and must produce exactly its one message.
  for (const Case& c : cases) {
    messages_.clear();
    Run(c.steps);
    EXPECT_EQ(messages_, std::vector<std::string>{c.said}) << c.name;
    EXPECT_EQ(ReadBytes(folder_.File("SUPER")), super_bytes) << c.name;
    EXPECT_EQ(ReadBytes(folder_.File("ANA")), ana_bytes) << c.name;
    // Counts user files and temporary files; exactly 2 means nothing was created or left behind.
    int user_files_left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      user_files_left += entry.path().extension() == ".AcV" || entry.path().extension() == ".tmp";
    }
    EXPECT_EQ(user_files_left, 2) << c.name;
  }
  // The debug log is closed before it is read back.
  os::SetDebugFile("");
  const std::string debug = ReadBytes(debug_log);
  // No password, including those only stored through AddUser, may appear in the log. messages_ at
  // this point holds only the last case's text.
  for (const char* password : {"Otra99", "Secreto7", "Secreto8", "Super1", "Ana1"}) {
    EXPECT_EQ(debug.find(password), std::string::npos) << password;
    for (const std::string& message : messages_) EXPECT_EQ(message.find(password), std::string::npos) << password;
  }
}

TEST_F(VUserControlTest, DeletingAHeldUserIsRefusedAndAnUnheldOneGoes) {
  LogIn("JEFE");
  AddUser("ANA", "Ana1", 2);
  AddUser("BETO", "Beto1", 1);
  Run([&](VUserControl& window) {
    {
      user_files::HeldInChild held(folder_.File("ANA").string());
      ASSERT_TRUE(held.held());
      Choose(window, "ANA");
      messages_.clear();
      EXPECT_FALSE(window.GBtnBorrarClick());
    }
    EXPECT_TRUE(std::filesystem::exists(folder_.File("ANA")));
    // The delete confirmation is asked first, and only after the "yes" answer does the held file
    // cause a refusal.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "\xC2\xBF Desea Eliminar el Usuario: \r\nANA ?");
    EXPECT_EQ(messages_[1], std::string(kHeldMessage) + "\r\nVerifique y Reintente");

    Choose(window, "BETO");
    // Answering "No" cancels the delete and keeps the file.
    answer_yes_ = false;
    EXPECT_FALSE(window.GBtnBorrarClick());
    EXPECT_TRUE(std::filesystem::exists(folder_.File("BETO")));
    answer_yes_ = true;
    EXPECT_TRUE(window.GBtnBorrarClick());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("BETO")));
    // Three entries remain: "Nuevo", ANA and JEFE.
    EXPECT_EQ(window.oCombobox2->items().size(), 3);
  });
}

// In multi-branch and salesman-user modes the second page lists the product's branches and
// salesmen; a list whose hook fails is hidden, and the chosen branch is saved with the user.
TEST_F(VUserControlTest, TheBranchAndSalesmanListsComeFromTheProductsHooks) {
  LogIn("JEFE");
  // Both modes are turned on through AppData before the window reads them; they are turned off
  // again at the end.
  AppData().AddData("lMultiAlmacenes", Value::Logical(true));
  AppData().AddData("lUsuarioVendedor", Value::Logical(true));
  // The branch hook returns two padded names. The salesman hook throws, so its list must be
  // hidden.
  xbase::RegisterFunction("ALMACENESARRAY", 0, xbase::Safety::kFullOnly, [](xbase::Call& call) {
    Value list = Value::NewArray();
    list.array() = {Value::Text("CENTRO    "), Value::Text("NORTE     ")};
    call.result() = list;
  });
  xbase::RegisterFunction("VENDEDORESARRAY", 0, xbase::Safety::kFullOnly, [](xbase::Call&) {
    throw xbase::Error(xbase::NewError(xbase::ErrorCode::kNoTable, "sin vendedores"));
  });
  Run([&](VUserControl& window) {
    EXPECT_EQ(window.oAlmacenes->items(), (QStringList{"CENTRO    ", "NORTE     "}));
    EXPECT_FALSE(window.oAlmacenes->widget()->isHidden());
    EXPECT_TRUE(window.oVendedor->widget()->isHidden()) << "its hook failed";
    EXPECT_FALSE(window.oLabel8->widget()->isHidden()) << "its label stays";
    Choose(window, "");
    Type(*window.oNombre, "RUTA");
    Type(*window.oClave, "Ruta12");
    Type(*window.oReClave, "Ruta12");
    auto* branches = qobject_cast<QComboBox*>(window.oAlmacenes->widget());
    // Index 1 is "NORTE     ".
    branches->setCurrentIndex(1);
    emit branches->activated(1);
    EXPECT_TRUE(window.BtnGrabarClick());
  });
  auto user = std::make_shared<VUser>();
  user->Open("RUTA");
  // The branch is stored without its trailing padding.
  EXPECT_EQ(user->Get("cAlmacen").text(), "NORTE");
  user->Close();
  AppData().AddData("lMultiAlmacenes", Value::Logical(false));
  AppData().AddData("lUsuarioVendedor", Value::Logical(false));
}

// A picture of the window with a user loaded, in the build folder.
TEST_F(VUserControlTest, ScreenshotWithAUserLoaded) {
  LogIn("SUPERVISOR");
  AddUser("CAJERO", "Caja1", 1, {47});
  QImage shot;
  Run([&](VUserControl& window) {
    Choose(window, "CAJERO");
    // Every node is expanded so the whole tree appears in the picture.
    window.oTree->tree_view()->expandAll();
    QApplication::processEvents();
    // The window is captured inside Run, while it is still shown.
    shot = window.widget()->grab().toImage();
  });
  const std::filesystem::path folder = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(shot.save(QString::fromStdString((folder / "vusercontrol.png").string())));
  // Dividing by the device pixel ratio gives logical pixels: at ratio 2, a 1376×870 image becomes
  // 688×435.
  EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(688, 435));
}

}  // namespace
