/*
 * Implements the binding between a control and one dataset field, and the control side that owns
 * that binding. BindField creates the binding through Make, which checks the field and shows its
 * first value. The binding registers itself as a dataset link, refreshes the control on each
 * navigation, and drops its pointer when the dataset goes. Write passes a value to FieldPut and
 * turns each failure into a message for the control.
 */
#include "platform/kit/controls/field_binding.h"

#include "platform/kit/app/qt_text.h"
#include "platform/xbase/error.h"

namespace kit {

BoundControl::BoundControl() = default;
BoundControl::~BoundControl() = default;

bool BoundControl::BindField(XDataSet& dataset, std::string_view field) {
  // The old binding is destroyed first, so its link leaves its dataset before the new one
  // registers.
  binding_.reset();
  binding_ = FieldBinding::Make(dataset, field, *this);
  return binding_ != nullptr;
}

void BoundControl::Unbind() { binding_.reset(); }

std::unique_ptr<FieldBinding> FieldBinding::Make(XDataSet& dataset, std::string_view field, BoundControl& control) {
  // A name known neither as a field nor as a calculated field yields null, which BindField answers
  // as false.
  if (!dataset.FieldExist(field) && dataset.CalcFieldIndex(field) < 0) return nullptr;
  // The field's own spelling, for the messages.
  const XField* known = dataset.FieldByName(field);
  std::string name = known != nullptr ? known->name() : std::string(field);
  std::unique_ptr<FieldBinding> binding(new FieldBinding(dataset, std::move(name), control));
  binding->Refresh();
  return binding;
}

FieldBinding::FieldBinding(XDataSet& dataset, std::string field, BoundControl& control)
    : dataset_(&dataset), field_(std::move(field)), control_(control) {
  dataset_->AddLink(this);
}

FieldBinding::~FieldBinding() {
  if (dataset_ != nullptr) dataset_->RemoveLink(this);
}

void FieldBinding::DSNavigate(int, const xbase::Value&, const xbase::Value&) { Refresh(); }

void FieldBinding::DataSetGone() {
  dataset_ = nullptr;
  control_.ShowFieldValue(xbase::Value());
}

void FieldBinding::Refresh() {
  xbase::Value value;
  if (dataset_ == nullptr) {
    control_.ShowFieldValue(value);
    return;
  }
  try {
    value = dataset_->FieldGet(field_);
  } catch (const xbase::Error&) {
    // A field that went away with a change of structure shows nothing.
  }
  control_.ShowFieldValue(value);
}

bool FieldBinding::Write(const xbase::Value& value) {
  const QString field = FromCp1252(field_);
  // Nothing is attempted when the dataset is gone, or when it is neither editing nor in fast mode.
  if (dataset_ == nullptr || (!dataset_->editing() && !dataset_->fast())) {
    return Refuse(QStringLiteral("El registro no está en edición: %1 no se modificó").arg(field));
  }
  try {
    dataset_->FieldPut(field_, value);
  } catch (const xbase::Error& error) {
    switch (error.object().general_code) {
      case xbase::ErrorCode::kDataType:
        return Refuse(QStringLiteral("El valor no es del tipo del campo %1").arg(field));
      case xbase::ErrorCode::kDataWidth:
        return Refuse(QStringLiteral("El valor no cabe en el campo %1").arg(field));
      case xbase::ErrorCode::kUnlocked:
        return Refuse(QStringLiteral("El registro no está en edición: %1 no se modificó").arg(field));
      default:
        return Refuse(QStringLiteral("No se pudo guardar el campo %1 (%2)")
                          .arg(field, FromCp1252(error.object().description)));
    }
  }
  return true;
}

bool FieldBinding::Refuse(const QString& reason) {
  // Refresh first puts the field's stored value back in the control, replacing what was typed, and
  // only then is the reason shown.
  Refresh();
  control_.ShowWriteError(reason);
  return false;
}

}  // namespace kit
