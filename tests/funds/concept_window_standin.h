#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "funds/concept_rules.h"
#include "funds/tconcepedit.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/dbf_dataset.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/tform.h"

namespace funds_testing {

// What the catalogue framework gives the concept dialog, and its add and edit as the framework
// runs them: the dataset and lOnAppend as members, ListaMovtos as a method, OnPostAppend raised
// with the dialog after the blank record exists; on the result 1 the dataset's Update, else its
// Cancel; the dialog ended in every case.
class ConceptWindowStandIn : public TForm {
 public:
  explicit ConceptWindowStandIn(std::shared_ptr<TDBFDataSet> dataset) : TForm(Kind::kDialog, Class()), dataset_(dataset) {}

  static std::shared_ptr<const xbase::ClassInfo> Class() {
    static const auto info =
        xbase::ClassBuilder<ConceptWindowStandIn>("CONCEPTWINDOWSTANDIN", TForm::Class())
            .Property("oDataSet", xbase::MemberType::kAny,
                      [](const ConceptWindowStandIn& self) { return xbase::Value::FromObject(self.dataset_); }, {})
            .Property("lOnAppend", xbase::MemberType::kLogical,
                      [](const ConceptWindowStandIn& self) { return xbase::Value::Logical(self.on_append_); }, {})
            .Method("ListaMovtos",
                    [](xbase::Object& self, std::span<const xbase::Value>) {
                      xbase::Value list = xbase::Value::NewArray();
                      for (const std::string& kind :
                           funds::MovementKinds(static_cast<ConceptWindowStandIn&>(self).dataset_->OrdName())) {
                        list.array().push_back(xbase::Value::Text(kind));
                      }
                      return list;
                    })
            .Build();
    return info;
  }

  // `act` runs with the dialog once it shows (it must end it); answers the modal result, and
  // whether the record was written in `saved`.
  int AddNew(const std::function<void(TConcepEdit&)>& act, bool* saved = nullptr) {
    on_append_ = true;
    auto dialog = std::make_shared<TConcepEdit>();
    std::shared_ptr<TDBFDataSet> dataset = dataset_;
    dialog->SetEvent("OnPostNew", kit::Handler::Block(xbase::Value::FromBlock(xbase::MakeNativeBlock(
                                      [dataset](std::span<const xbase::Value>) {
                                        dataset->engine().AddNew();
                                        return xbase::Value();
                                      }))));
    dialog->New(std::static_pointer_cast<kit::XControl>(shared_from_this()));
    dialog->SetCaption(dialog->caption() + QStringLiteral(" (Nuevo)"));
    const xbase::Value form = xbase::Value::FromObject(dialog);
    RaiseEvent("OnPostAppend", {&form, 1});
    const int result = Run(*dialog, act, saved);
    on_append_ = false;
    return result;
  }

  int Edit(const std::function<void(TConcepEdit&)>& act, bool* saved = nullptr) {
    auto dialog = std::make_shared<TConcepEdit>();
    dialog->New(std::static_pointer_cast<kit::XControl>(shared_from_this()));
    dialog->SetCaption(dialog->caption() + QStringLiteral(" (Editando)"));
    dataset_->engine().Edit();
    return Run(*dialog, act, saved);
  }

 private:
  int Run(TConcepEdit& dialog, const std::function<void(TConcepEdit&)>& act, bool* saved) {
    QTimer::singleShot(0, dialog.widget(), [&dialog, act] { act(dialog); });
    const int result = dialog.ShowModal();
    bool written = false;
    if (result == 1) {
      written = dataset_->engine().Update();
    } else {
      dataset_->engine().Cancel();
    }
    if (saved != nullptr) *saved = written;
    dialog.Close(true);
    return result;
  }

  std::shared_ptr<TDBFDataSet> dataset_;
  bool on_append_ = false;
};

}  // namespace funds_testing
