/*
 * Runs the two modal input dialogs behind the script functions MSGEDIT and MSGDATE. MSGEDIT picks
 * an editor kind from the value's type with KindFor and builds an EditForm, whose CreateForm lays
 * out a label, exactly one editor, an optional picture and the buttons. It runs the form with
 * RunModal and, only on acceptance, reads the editor back with Read. MSGDATE does the same with
 * DateRangeForm and its two date pickers, and the registered wrappers turn script arguments into
 * Qt strings with defaults and write answers back through by-reference arguments.
 */
#include "screen/dialogs/msgedit.h"

#include <memory>
#include <optional>
#include <utility>

#include <QLabel>
#include <QLineEdit>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_container.h"
#include "platform/xbase/registry.h"
#include "screen/controls/tcheckbox.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tdatepicker.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tmaskedit.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tform.h"

namespace {

QFont NarrowFont(int points) { return kit::MakeFont({QStringLiteral("Arial Narrow"), static_cast<double>(points)}); }

enum class EditorKind { kPassword, kText, kNumber, kDate, kLogical, kList };

// The value dialog of MSGEDIT. Accept() reads the editor into the value.
class EditForm : public TForm {
 public:
  // The form only stores its settings here; no control exists until CreateForm runs, so every
  // editor pointer is null before then.
  EditForm(EditorKind kind, QString title, QString text, xbase::Value value, QString image, bool no_cancel,
           QString picture)
      : kind_(kind),
        title_(std::move(title)),
        text_(std::move(text)),
        value_(std::move(value)),
        image_(std::move(image)),
        no_cancel_(no_cancel),
        picture_(std::move(picture)) {}

  void CreateForm() override {
    SetCaption(title_);
    widget()->setFixedSize(320, 170);
    widget()->setFont(NarrowFont(12));
    constexpr Qt::Alignment kLeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
    switch (kind_) {
      case EditorKind::kPassword: {
        MakeMsgLabel(*this, text_, QRect(10, 1, 295, 35), kLeftMiddle, false);
        text_edit_ = kit::CreateControl<TEdit>(*this);
        text_edit_->SetBounds(10, 40, 295, 25);
        text_edit_->SetValue(value_);
        // Masks both the starting value and what is typed; Read still answers plain text.
        qobject_cast<QLineEdit*>(text_edit_->widget())->setEchoMode(QLineEdit::Password);
        break;
      }
      case EditorKind::kText: {
        MakeMsgLabel(*this, text_, QRect(10, 1, 295, 40), kLeftMiddle, true);
        text_edit_ = kit::CreateControl<TEdit>(*this);
        text_edit_->SetBounds(10, 42, 295, 26);
        auto* line = qobject_cast<QLineEdit*>(text_edit_->widget());
        line->setAlignment(Qt::AlignLeft);
        // The text's length is the room to type; an empty text sets no limit.
        if (!value_.text().empty()) line->setMaxLength(static_cast<int>(value_.text().size()));
        // Only the "@!" part of the picture counts for a text: "@!" or "@! XXX" turn on upper
        // case, and any other picture is ignored here.
        if (picture_.contains(QStringLiteral("@!"))) text_edit_->set_upper_case(true);
        text_edit_->SetValue(value_);
        break;
      }
      case EditorKind::kNumber: {
        MakeMsgLabel(*this, text_, QRect(10, 1, 295, 40), kLeftMiddle, true);
        number_edit_ = kit::CreateControl<TMaskEdit>(*this);
        number_edit_->SetBounds(105, 42, 120, 26);
        // The number editor shows and reads its value through the picture, which the script
        // wrapper defaults to "@E 999,999.99".
        number_edit_->SetPicture(picture_);
        number_edit_->SetValue(value_);
        qobject_cast<QLineEdit*>(number_edit_->widget())->setAlignment(Qt::AlignRight);
        break;
      }
      case EditorKind::kDate: {
        MakeMsgLabel(*this, text_, QRect(30, 15, 140, 45), kLeftMiddle, true);
        date_edit_ = kit::CreateControl<TDatePicker>(*this);
        date_edit_->SetBounds(170, 25, 95, 26);
        date_edit_->SetDate(value_.date());
        break;
      }
      case EditorKind::kLogical: {
        MakeMsgLabel(*this, text_, QRect(40, 22, 260, 50), kLeftMiddle, true);
        check_box_ = kit::CreateControl<TCheckBox>(*this);
        check_box_->SetBounds(15, 35, 25, 25);
        check_box_->SetChecked(value_.logical());
        break;
      }
      case EditorKind::kList: {
        MakeMsgLabel(*this, text_, QRect(10, 1, 295, 40), kLeftMiddle, true);
        combo_box_ = kit::CreateControl<TComboBox>(*this);
        combo_box_->SetBounds(10, 42, 295, 20);
        QStringList items;
        // Each array item becomes its text form, and the first one is preselected, so Read answers
        // that text unless the user picks another.
        for (const xbase::Value& item : value_.array()) items.append(EditText(item));
        combo_box_->SetItems(items);
        combo_box_->Select(0);
        QWidget* combo = combo_box_->widget();
        combo->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 10}));
        combo->setStyleSheet(QStringLiteral("QComboBox { color: black; }"));
        break;
      }
    }
    // An empty image places nothing, and the bottom-left corner stays blank.
    PlaceMsgImage(*this, image_, QRect(10, 70, 45, 45));

    auto panel = kit::CreateControl<kit::XPanel>(*this);
    panel->SetBounds(0, 120, 320, 50);
    panel->set_align(kit::XControl::Align::kBottom);
    const QString ok = kit::StandardCaption(kit::Caption::kOk);
    // With no_cancel, a single plain button answers kResultOk as the default; closing the form any
    // other way gives a result that RunModal counts as refused.
    if (no_cancel_) {
      auto button = kit::CreateControl<TGlassBtn>(*panel);
      button->SetText(ok);
      button->SetBounds(120, 10, 85, 35);
      button->set_modal_result(kit::kResultOk);
      button->SetDefault(true);
    } else {
      SetButtonPicture(*MakeMsgButton(*panel, MsgButtonKind::kAccept, ok, QRect(10, 10, 140, 35), NarrowFont(18)),
                       QStringLiteral("bCheckOk"));
      SetButtonPicture(*MakeMsgButton(*panel, MsgButtonKind::kCancel, kit::StandardCaption(kit::Caption::kCancel),
                                      QRect(160, 10, 140, 35), NarrowFont(18)),
                       QStringLiteral("bCheckX"));
    }
    // Only one of the five editors exists for a given kind, so EditorWidget finds the one to
    // focus.
    if (QWidget* editor = EditorWidget()) editor->setFocus();
  }

  // The editor's value, in the type the caller gets back.
  xbase::Value Read() {
    // The number and date editors are committed before reading, so text still in the edit counts.
    // A password answers text like a text editor, and a list answers its selected text rather than
    // the array.
    switch (kind_) {
      case EditorKind::kPassword:
      case EditorKind::kText:
        return kit::TextValue(text_edit_->text());
      case EditorKind::kNumber:
        number_edit_->Commit();
        return number_edit_->value();
      case EditorKind::kDate:
        date_edit_->Commit();
        return xbase::Value::FromDate(date_edit_->date());
      case EditorKind::kLogical:
        return xbase::Value::Logical(check_box_->checked());
      case EditorKind::kList:
        return kit::TextValue(combo_box_->selected_text());
    }
    // Reached only if kind_ holds none of the listed kinds; the original value then comes back
    // unchanged.
    return value_;
  }

 private:
  // Checks in a fixed order and returns the first editor that exists, or nullptr before
  // CreateForm.
  QWidget* EditorWidget() const {
    if (text_edit_) return text_edit_->widget();
    if (number_edit_) return number_edit_->widget();
    if (date_edit_) return date_edit_->widget();
    if (check_box_) return check_box_->widget();
    if (combo_box_) return combo_box_->widget();
    return nullptr;
  }

  // Chosen by KindFor and fixed for the form's life; it decides which one of the editor pointers
  // below CreateForm fills.
  EditorKind kind_;
  QString title_;
  QString text_;
  xbase::Value value_;
  QString image_;
  bool no_cancel_;
  QString picture_;
  // Exactly one of these five editors is created, according to kind_; the others stay null.
  std::shared_ptr<TEdit> text_edit_;
  std::shared_ptr<TMaskEdit> number_edit_;
  std::shared_ptr<TDatePicker> date_edit_;
  std::shared_ptr<TCheckBox> check_box_;
  std::shared_ptr<TComboBox> combo_box_;
};

// The date-range dialog of MSGDATE.
class DateRangeForm : public TForm {
 public:
  DateRangeForm(QString text, QString title, xbase::Date from, xbase::Date to, QString text_from, QString text_to,
                QString image, bool no_cancel)
      : text_(std::move(text)),
        title_(std::move(title)),
        from_(from),
        to_(to),
        text_from_(std::move(text_from)),
        text_to_(std::move(text_to)),
        image_(std::move(image)),
        no_cancel_(no_cancel) {}

  void CreateForm() override {
    SetCaption(title_);
    widget()->setFixedSize(320, 185);
    // The banner is docked to the top and painted white on a gradient from blue to navy.
    auto banner = MakeMsgLabel(*this, text_, QRect(0, 0, 320, 30), Qt::AlignCenter, true);
    banner->set_align(kit::XControl::Align::kTop);
    auto* banner_label = qobject_cast<QLabel*>(banner->widget());
    banner_label->setObjectName(QStringLiteral("banner"));
    banner_label->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 14}));
    PaintBanner(banner_label, Qt::white, QColor(0, 0, 255), QColor(0, 0, 128));

    constexpr Qt::Alignment kLeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
    MakeMsgLabel(*this, text_from_, QRect(10, 43, 155, 25), kLeftMiddle, false);
    MakeMsgLabel(*this, text_to_, QRect(10, 73, 155, 25), kLeftMiddle, false);
    from_edit_ = kit::CreateControl<TDatePicker>(*this);
    from_edit_->SetBounds(170, 40, 90, 25);
    from_edit_->SetDate(from_);
    to_edit_ = kit::CreateControl<TDatePicker>(*this);
    to_edit_->SetBounds(170, 70, 90, 25);
    to_edit_->SetDate(to_);
    PlaceMsgImage(*this, image_, QRect(10, 100, 40, 40));

    SetButtonPicture(
        *MakeMsgButton(*this, MsgButtonKind::kAccept, QStringLiteral("Aceptar"), QRect(30, 110, 134, 39), NarrowFont(18)),
        QStringLiteral("bCheckOk"));
    // Aceptar is built in every case; no_cancel only leaves out Cancelar.
    if (!no_cancel_) {
      SetButtonPicture(*MakeMsgButton(*this, MsgButtonKind::kCancel, QStringLiteral("Cancelar"), QRect(170, 110, 134, 39),
                                      NarrowFont(18)),
                       QStringLiteral("bCheckX"));
    }
    from_edit_->widget()->setFocus();
  }

  // The dates as typed; a text that names no day keeps the date the edit had.
  xbase::Date from() const {
    from_edit_->Commit();
    return from_edit_->date();
  }
  xbase::Date to() const {
    to_edit_->Commit();
    return to_edit_->date();
  }

 private:
  QString text_;
  QString title_;
  xbase::Date from_;
  xbase::Date to_;
  QString text_from_;
  QString text_to_;
  QString image_;
  bool no_cancel_;
  std::shared_ptr<TDatePicker> from_edit_;
  std::shared_ptr<TDatePicker> to_edit_;
};

// password wins over the type, so even a number or a date gets a masked text edit; a type other
// than the five listed gives no editor, and MSGEDIT then refuses.
std::optional<EditorKind> KindFor(const xbase::Value& value, bool password) {
  if (password) return EditorKind::kPassword;
  switch (value.type()) {
    case xbase::Type::kText:
      return EditorKind::kText;
    case xbase::Type::kNumber:
      return EditorKind::kNumber;
    case xbase::Type::kDate:
      return EditorKind::kDate;
    case xbase::Type::kLogical:
      return EditorKind::kLogical;
    case xbase::Type::kArray:
      return EditorKind::kList;
    default:
      return std::nullopt;
  }
}

// Shows `form` modally over the main form and answers whether it was accepted.
bool RunModal(const std::shared_ptr<TForm>& form) {
  // The form is created over the main form before it is shown, and the context help button is
  // removed from its title bar.
  form->New(kit::XForm::MainForm());
  form->widget()->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Any modal result other than kResultOk, including closing the window, counts as refused.
  return form->ShowModal() == kit::kResultOk;
}

QString EditTextArg(const xbase::Value& value, const QString& fallback = QString()) {
  return value.is_text() ? kit::FromCp1252(value.text()) : fallback;
}

}  // namespace

bool MSGEDIT(const QString& title, const QString& text, xbase::Value& value, const QString& image, bool password,
             bool no_cancel, const QString& picture) {
  // An empty title falls back to the kit's warning caption, both for the dialog and for the
  // refusal box.
  const QString caption = title.isEmpty() ? kit::StandardCaption(kit::Caption::kWarning) : title;
  const std::optional<EditorKind> kind = KindFor(value, password);
  if (!kind) {
    // The refusal names the type by the single letter from TypeLetter.
    VMSGINFO(QStringLiteral("No se puede editar un valor de tipo ") + QChar::fromLatin1(value.TypeLetter()), caption);
    return false;
  }
  auto form = std::make_shared<EditForm>(*kind, caption, text, value, image, no_cancel, picture);
  const bool accepted = RunModal(form);
  // value is replaced only on acceptance, and it is read before the form is closed.
  if (accepted) value = form->Read();
  form->Close(true);
  return accepted;
}

bool MSGDATE(const QString& text, const QString& title, xbase::Date& from, xbase::Date& to, const QString& text_from,
             const QString& text_to, const QString& image, bool no_cancel) {
  // Both dates go in unchanged and unchecked, so from may still come after to in the answer.
  auto form = std::make_shared<DateRangeForm>(text, title, from, to, text_from, text_to, image, no_cancel);
  const bool accepted = RunModal(form);
  if (accepted) {
    from = form->from();
    to = form->to();
  }
  form->Close(true);
  return accepted;
}

void RegisterMsgEditFunctions() {
  using xbase::Call;
  using xbase::Value;
  xbase::RegisterFunction(
      "MSGEDIT", 7, xbase::Safety::kFullOnly,
      [](Call& call) {
        // A copy of argument 2 is edited; the caller's variable changes only through call.ref(2)
        // below.
        Value value = call.arg(2);
        const bool accepted =
            MSGEDIT(EditTextArg(call.arg(0)), EditTextArg(call.arg(1), QStringLiteral("Introduzca un valor")), value,
                    EditTextArg(call.arg(3)), call.LogicalOr(4, false), call.LogicalOr(5, false),
                    EditTextArg(call.arg(6), QStringLiteral("@E 999,999.99")));
        // count() > 2 guards scripts that passed fewer than three arguments, which leave no
        // variable to write back.
        if (accepted && call.count() > 2) call.ref(2) = value;
        call.result() = Value::Logical(accepted);
      },
      1u << 2);
  xbase::RegisterFunction(
      "MSGDATE", 8, xbase::Safety::kFullOnly,
      [](Call& call) {
        // A missing or non-date argument starts from an empty Date{}.
        xbase::Date from = call.arg(2).is_date() ? call.arg(2).date() : xbase::Date{};
        xbase::Date to = call.arg(3).is_date() ? call.arg(3).date() : xbase::Date{};
        const bool accepted =
            MSGDATE(EditTextArg(call.arg(0), QStringLiteral("Límites de fechas")),
                    EditTextArg(call.arg(1), QStringLiteral("Introduzca fechas")), from, to,
                    EditTextArg(call.arg(4), QStringLiteral("DESDE:")), EditTextArg(call.arg(5), QStringLiteral("HASTA:")),
                    EditTextArg(call.arg(6)), call.LogicalOr(7, false));
        if (accepted) {
          if (call.count() > 2) call.ref(2) = Value::FromDate(from);
          if (call.count() > 3) call.ref(3) = Value::FromDate(to);
        }
        call.result() = Value::Logical(accepted);
      },
      (1u << 2) | (1u << 3));
}
