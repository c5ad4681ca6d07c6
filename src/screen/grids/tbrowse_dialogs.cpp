// TBrowse's grid-font and column-view dialogs (Ctrl+F12, Ctrl+F11).
#include <memory>

#include "helpers/verrormanager.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/grids/browse_views.h"
#include "screen/grids/tbrowse.h"
#include "screen/grids/tbrwconfig.h"
#include "screen/grids/tbrwviews.h"

namespace {

// The grid's form, as the owner of its dialogs.
std::shared_ptr<kit::XControl> DialogOwner(TBrowse& grid) {
  // There is no owner when the grid sits on no form.
  kit::XForm* form = grid.form();
  if (form == nullptr) return nullptr;
  // shared_from_this needs the form to be owned by a shared_ptr already.
  return std::static_pointer_cast<kit::XControl>(form->shared_from_this());
}

void ReportDialogError(const char* where, const xbase::ErrorRef& error) {
  os::DebugOutput(std::string(where) + ": " + ERRORCATCH(xbase::Value::FromObject(error)));
}

}  // namespace

void TBrowse::BrowseConfig() {
  auto dialog = std::make_shared<TBrwConfig>();
  // This is set before New, so FormInitialize opens on the grid's font rather than the saved one.
  if (widget() != nullptr) dialog->oGridFont = widget()->font();
  dialog->New(DialogOwner(*this));
  if (dialog->ShowModal() == kit::kResultOk) {
    // A failure while applying is reported to debug output and not thrown; the dialog is closed
    // either way.
    xbase::GuardedStep([&] { ApplyGridFont(*this, dialog->FaceName(), dialog->FontSize()); },
                       [](const xbase::ErrorRef& error) { ReportDialogError("BrowseConfig", error); });
  }
  dialog->Close(true);
}

void TBrowse::BrowseViews() {
  auto dialog = std::make_shared<TBrwViews>();
  dialog->oBrowse = this;
  dialog->cColVisibles = ColumnMask(*this);
  kit::XForm* form = this->form();
  // The caption is converted to code page 1252 before ViewModule takes the module from it; without
  // a form the module is empty.
  dialog->cModulo = form != nullptr ? ViewModule(kit::ToCp1252(form->caption())) : std::string();
  dialog->New(DialogOwner(*this));
  if (dialog->ShowModal() == kit::kResultOk) {
    xbase::GuardedStep(
        [&] {
          // The mask is applied only when the dialog sets lAplica; the grid is redrawn in both
          // cases.
          if (dialog->lAplica) ApplyColumnMask(*this, dialog->cColVisibles);
          Refresh(true);
        },
        [](const xbase::ErrorRef& error) { ReportDialogError("BrowseViews", error); });
  }
  dialog->Close(true);
}
