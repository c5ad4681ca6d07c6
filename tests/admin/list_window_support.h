#pragma once

// Concrete list windows for the tests of the catalogue and document-list frameworks, laid out as
// a product window lays itself out, over the real table of catalogue_tables.h; a stub edit form;
// a supervisor; and a box driver that answers each box from a script.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include "admin/form_parts.h"
#include "admin/list_window_parts.h"
#include "admin/vcatmaintenance.h"
#include "admin/vdocsmaintenance.h"
#include "admin_test_support.h"
#include "catalogue_tables.h"
#include "helpers/vappdata.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/texplorerbar.h"
#include "screen/forms/tform.h"
#include "screen/forms/tstatusbar.h"
#include "screen/forms/ttabctrl.h"
#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tdbbrowse.h"
#include "shell/vuser.h"
#include "support/modal_boxes.h"

namespace admin_testing {

// The layout every test list window shares: explorer bar with its action list, status bar, a
// folder whose first page holds the index tabs over the grid (columns CLAVE, NOMBRE, STATUS).
// The tabs: "Catálogo" (tag Clave) and "Papelera".
template <class Base>
class TestListWindow : public Base {
 public:
  TestListWindow() : Base(Base::Class()) {}

  // Runs inside OnCreate, before Initialize: the test sets the switches here.
  std::function<void(TestListWindow&)> on_create;

  void CreateForm(bool lCreate) override {
    if (lCreate) {
      this->SetCaption(QStringLiteral("Catalogo de prueba"));
      this->SetClientSize(900, 520);
      this->SetEvent("OnCreate", admin::NativeHandler([this](std::span<const xbase::Value>) {
                       auto source = std::static_pointer_cast<TDataSource>(AppData().Get("oDataSource").object_ref());
                       auto table = std::make_shared<TDBFDataSet>(source, "Catalogo");
                       EXPECT_TRUE(table->Open().ok());
                       this->oDataSet = table;
                       if (on_create) on_create(*this);
                       return xbase::Value();
                     }));
      this->CreateWindow();
    }
    Base::CreateForm(false);
    this->oExplorerBar1 = kit::CreateControl<TExplorerBar>(*this);
    this->oExplorerBar1->SetWidth(200);
    this->oOptionList1 = std::make_shared<kit::XOptionList>();
    this->oOptionList1->Create(*this->oExplorerBar1, QStringLiteral("Catálogo"));
    this->oStatusBar1 = kit::CreateControl<TStatusBar>(*this);
    this->oFolder1 = kit::CreateControl<TTabCtrl>(*this);
    this->oFolder1->set_align(kit::XControl::Align::kClient);
    this->oFolderPage1 = kit::CreateControl<TTabItem>(*this->oFolder1);
    this->oFolderPage1->SetText(QStringLiteral("Todos"));
    this->oTabIndexs = std::make_shared<TTabCtrl>();
    this->oTabIndexs->SetSharedClient(true);
    this->oTabIndexs->Create(*this->oFolderPage1);
    this->oTabIndexs->set_align(kit::XControl::Align::kClient);
    this->oDBBrowse1 = kit::CreateControl<TDBBrowse>(*this->oTabIndexs);
    this->oDBBrowse1->set_align(kit::XControl::Align::kClient);
    for (const char* field : {"CLAVE", "NOMBRE", "STATUS"}) {
      auto column = std::make_shared<TDBBrwColumn>();
      column->cHeader = QString::fromLatin1(field);
      column->cField = field;
      this->oDBBrowse1->AddCol(column, false);
    }
    this->SetEvent("OnInitialize", admin::NativeHandler([this](std::span<const xbase::Value>) {
                     this->oDBBrowse1->SetDataSet(this->oDataSet);
                     auto live = this->oTabIndexs->AddItem(QStringLiteral("Catálogo"), 1);
                     live->Set("Cargo", Tags({"Clave"}));
                     auto bin = this->oTabIndexs->AddItem(QStringLiteral("Papelera"), 2);
                     bin->Set("Cargo", Tags({"Papelera"}));
                     this->TabIndexsChange(this->oTabIndexs.get(), 1, 0);
                     return xbase::Value();
                   }));
  }

  static xbase::Value Tags(std::initializer_list<const char*> tags) {
    xbase::Value cargo = xbase::Value::NewArray();
    for (const char* tag : tags) cargo.array().push_back(xbase::Value::Text(tag));
    return cargo;
  }
};

using TestCatalogue = TestListWindow<VCatMaintenance>;
using TestDocuments = TestListWindow<VDocsMaintenance>;

// Makes, shows and focuses a test window (`on_create` sets its switches).
template <class Window, class Setup = decltype(Window::on_create)>
std::shared_ptr<Window> OpenWindow(Setup on_create = {}) {
  auto window = std::make_shared<Window>();
  window->on_create = std::move(on_create);
  window->New();
  window->Show();
  QApplication::processEvents();
  window->oDBBrowse1->widget()->setFocus();
  QApplication::processEvents();
  window->OptionsChecks();
  return window;
}

// A stand-in for a catalogue's edit form: once shown, `fill` runs with the catalogue (it sets
// fields of the window's dataset) and the form ends with `result`.
class StubEditForm : public TForm {
 public:
  StubEditForm(std::function<void(VCatMaintenance&, StubEditForm&)> fill, int result)
      : fill_(std::move(fill)), result_(result) {}
  void CreateForm() override {
    SetCaption(QStringLiteral("Registro"));
    SetClientSize(200, 100);
    widget()->setObjectName(QStringLiteral("stub-edit-form"));
    admin::OnFirstShow(widget(), [this] {
      auto window = std::dynamic_pointer_cast<VCatMaintenance>(owner());
      shown_caption = caption();
      if (window && fill_) fill_(*window, *this);
      EndModal(result_);
    });
  }
  QString shown_caption;  // the caption while shown

 private:
  std::function<void(VCatMaintenance&, StubEditForm&)> fill_;
  int result_;
};

inline VCatMaintenance::EditForm Stub(std::function<void(VCatMaintenance&, StubEditForm&)> fill, int result) {
  return [fill, result] { return std::make_shared<StubEditForm>(fill, result); };
}

// The logged-in user: a supervisor (level 5) or a user of the general level (1).
inline void LogIn(bool supervisor) {
  auto user = std::make_shared<VUser>();
  user->Set("nLevel", xbase::Value::Integer(supervisor ? 5 : 1));
  AppData().Set("TAppUser", xbase::Value::FromObject(user));
}

// Answers the boxes from a script of button captions, in order ("&Aceptar" once the script has
// run out), and keeps what each said. Windows under test that are modal (the stub edit form)
// are left alone.
class ScriptedBoxes {
 public:
  explicit ScriptedBoxes(std::deque<QString> answers = {})
      : answers_(std::move(answers)),
        driver_(
            [this](QWidget* box) {
              said.push_back(BoxText(box));
              QString answer = QStringLiteral("&Aceptar");
              if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
              }
              testing_support::Click(box, answer);
            },
            [](QWidget* box) { return box->objectName() == QStringLiteral("stub-edit-form"); }) {}
  std::vector<std::string> said;

 private:
  std::deque<QString> answers_;
  testing_support::BoxDriver driver_;
};

}  // namespace admin_testing
