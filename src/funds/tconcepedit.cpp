/*
 * Runs the "Concepto" dialog that edits one concept record of the dataset held by the window that
 * owns it, and registers its properties and event methods with the xbase class system so events
 * and scripts reach them by name. CreateForm first takes the dataset from the owner (FormCreate),
 * then builds the controls, fills the movement kinds, binds key and description to the record and
 * wires the events; FormInitialize reads the record's tag, MODIFICA and CLAVESAT when the form
 * starts. The key edit refuses on exit a key already taken by a new concept, and ButtGrabaClick
 * checks a new or changed key again under a table lock, writes the remaining fields and ends the
 * dialog with 1. While the owner appends, its OnPostAppend calls ConceptoNuevo, and FormClose
 * removes that hook.
 */
#include "funds/tconcepedit.h"

#include <vector>

#include <QLabel>
#include <QLineEdit>

#include "funds/concept_rules.h"
#include "funds/hooks.h"
#include "platform/kit/app/beep.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/text_fit.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_container.h"
#include "platform/xbase/error.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/controls/tradiomenu.h"
#include "screen/data/tdbfdataset.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tgroupbox.h"
#include "shell/shell_controls.h"

namespace {

using xbase::Value;

std::shared_ptr<kit::XLabel> BoldLabel(kit::XControl& parent, const QString& text, int left, int top, int width) {
  auto label = kit::CreateControl<kit::XLabel>(parent);
  label->SetText(text);
  label->SetBounds(left, top, width, 16);
  label->widget()->setFont(SansSerif(8, true));
  return label;
}

// Sets `name` as the widget's objectName and returns the same control, so the call can wrap a
// creation or be followed by SetBounds.
template <class T>
std::shared_ptr<T> Named(std::shared_ptr<T> control, const char* name) {
  control->widget()->setObjectName(QLatin1String(name));
  return control;
}

// Only a QLineEdit widget takes the limit; any other widget is left unlimited.
void SetMaxLength(kit::XEdit& edit, int length) {
  if (auto* line = qobject_cast<QLineEdit*>(edit.widget())) line->setMaxLength(length);
}

// Any value that is not logical, such as an empty Value or text, counts as false.
bool IsTrue(const Value& value) { return value.is_logical() && value.logical(); }

// Non-text values, including an empty Value, read as an empty string.
std::string TextOf(const Value& value) { return value.is_text() ? value.text() : std::string(); }

// The bytes are read as CP1252, upper-cased as Unicode and written back as CP1252, so accented
// letters such as é also become upper case.
std::string Upper(const std::string& text) { return kit::ToCp1252(kit::FromCp1252(text).toUpper()); }

template <class T>
Value ObjectValue(const std::shared_ptr<T>& object) {
  // A null pointer becomes an empty Value, not an object holding null.
  return object ? Value::FromObject(object) : Value();
}

}  // namespace

TConcepEdit::TConcepEdit() : TForm(Kind::kDialog, Class()) {}

TConcepEdit::~TConcepEdit() = default;

// Built once in a function-local static. cTipo, lModifica and lModixBanco can be read and written;
// the dataset and control properties get an empty setter.
std::shared_ptr<const xbase::ClassInfo> TConcepEdit::Class() {
  using O = xbase::Object;
  using Args = std::span<const Value>;
  auto self = [](O& o) -> TConcepEdit& { return static_cast<TConcepEdit&>(o); };
  // Wraps a no-argument method as a script method that ignores its arguments and answers an empty
  // Value.
  auto handler = [self](void (TConcepEdit::*method)()) {
    return [self, method](O& o, Args) {
      (self(o).*method)();
      return Value();
    };
  };
  static const auto info = [&] {
    xbase::ClassBuilder<TConcepEdit> builder("TCONCEPEDIT", TForm::Class());
    builder
        .Property(
            "cTipo", xbase::MemberType::kText, [](const TConcepEdit& form) { return Value::Text(form.cTipo); },
            [](TConcepEdit& form, const Value& value) { form.cTipo = TextOf(value); })
        .Property(
            "lModifica", xbase::MemberType::kLogical,
            [](const TConcepEdit& form) { return Value::Logical(form.lModifica); },
            [](TConcepEdit& form, const Value& value) { form.lModifica = IsTrue(value); })
        .Property(
            "lModixBanco", xbase::MemberType::kLogical,
            [](const TConcepEdit& form) { return Value::Logical(form.lModixBanco); },
            [](TConcepEdit& form, const Value& value) { form.lModixBanco = IsTrue(value); })
        .Property("oDataSet", xbase::MemberType::kAny,
                  [](const TConcepEdit& form) { return ObjectValue(form.oDataSet); }, {})
        .Property("oClave", xbase::MemberType::kAny, [](const TConcepEdit& form) { return ObjectValue(form.oClave); }, {})
        .Property("oDescrip", xbase::MemberType::kAny,
                  [](const TConcepEdit& form) { return ObjectValue(form.oDescrip); }, {})
        .Property("oCBxMovto", xbase::MemberType::kAny,
                  [](const TConcepEdit& form) { return ObjectValue(form.oCBxMovto); }, {})
        .Property("oStatus", xbase::MemberType::kAny, [](const TConcepEdit& form) { return ObjectValue(form.oStatus); }, {})
        .Property("oButtGraba", xbase::MemberType::kAny,
                  [](const TConcepEdit& form) { return ObjectValue(form.oButtGraba); }, {})
        .Property("oBtnSalir", xbase::MemberType::kAny,
                  [](const TConcepEdit& form) { return ObjectValue(form.oBtnSalir); }, {})
        .Method("DataCreate", handler(&TConcepEdit::DataCreate))
        .Method("FormInitialize", handler(&TConcepEdit::FormInitialize))
        .Method("CBxMovtoCreate", handler(&TConcepEdit::CBxMovtoCreate))
        .Method("ClaveExit",
                [self](O& o, Args args) {
                  // The second argument, when it is an object of control type, is the control the
                  // focus goes to; anything else passes null, which ClaveExit treats as an
                  // ordinary exit.
                  kit::XControl* next = args.size() > 1 && args[1].is_object()
                                            ? dynamic_cast<kit::XControl*>(&args[1].object())
                                            : nullptr;
                  return Value::Logical(self(o).ClaveExit(next));
                })
        .Method("FormCreate", handler(&TConcepEdit::FormCreate))
        .Method("ConceptoNuevo", handler(&TConcepEdit::ConceptoNuevo))
        .Method("FormClose", handler(&TConcepEdit::FormClose))
        .Method("ClaveCheckState", [self](O& o, Args) { return Value::Logical(self(o).ClaveCheckState()); })
        .Method("CBxConceptoCreate", handler(&TConcepEdit::CBxConceptoCreate))
        .Method("CBxConceptoChange", handler(&TConcepEdit::CBxConceptoChange))
        .Method("ButtGrabaClick", [self](O& o, Args) { return Value::Logical(self(o).ButtGrabaClick()); })
        .Method("ButtGrabaCheckState", [self](O& o, Args) { return Value::Logical(self(o).ButtGrabaCheckState()); })
        .Method("CBxFormaPagoCreate", handler(&TConcepEdit::CBxFormaPagoCreate))
        .Method("CBxFormaPagoChange", handler(&TConcepEdit::CBxFormaPagoChange));
    return builder.Build();
  }();
  return info;
}

void TConcepEdit::CreateForm() {
  // shared_from_this needs the dialog to be owned by a shared_ptr; `me` is the target of every
  // event wired below.
  const xbase::ObjectRef me = shared_from_this();
  SetCaption(QStringLiteral("Concepto"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(462, 295);
  widget()->setFont(SansSerif(8));
  // Runs before any control exists because the status radio, the movement list and DataCreate
  // below read oDataSet, which FormCreate sets.
  FormCreate();

  oGroupBox1 = Named(kit::CreateControl<TGroupBox>(*this), "oGroupBox1");
  oGroupBox1->SetBounds(8, 52, 446, 132);
  oClave = std::make_shared<TEdit>();
  oClave->SetBalloon(QStringLiteral("Clave del Movimiento"));
  oClave->Create(*oGroupBox1);
  Named(oClave, "oClave")->SetBounds(100, 20, 36, 21);
  SetMaxLength(*oClave, 2);
  oDescrip = std::make_shared<TEdit>();
  oDescrip->SetBalloon(QStringLiteral("Descripción del Movimiento"));
  oDescrip->Create(*oGroupBox1);
  oDescrip->set_upper_case(true);
  Named(oDescrip, "oDescrip")->SetBounds(100, 50, 180, 21);
  SetMaxLength(*oDescrip, 20);
  oLabel1 = BoldLabel(*oGroupBox1, QStringLiteral("Clave:"), 14, 23, 80);
  oLabel2 = BoldLabel(*oGroupBox1, QStringLiteral("Descripción:"), 14, 53, 80);
  oLabel3 = BoldLabel(*oGroupBox1, QStringLiteral("Movimiento:"), 14, 83, 80);
  oCBxMovto = std::make_shared<TComboBox>();
  oCBxMovto->SetBalloon(
      QStringLiteral("Indica si el movimiento es de Entrada (+)  o Salida (-); o Cargo (+) o Abono (-)."));
  // The kinds are filled before the combo's Create; CBxMovtoCreate needs only the owner and the
  // dataset.
  CBxMovtoCreate();
  oCBxMovto->Create(*oGroupBox1);
  Named(oCBxMovto, "oCBxMovto")->SetBounds(100, 80, 120, 21);
  oStatus = std::make_shared<TRadioMenu>();
  oStatus->SetBalloon(QStringLiteral("Indica el estatus actual del Producto"));
  oStatus->SetItems({QStringLiteral("Activo"), QStringLiteral("Baja"), QStringLiteral("Suspendido")});
  // Without an open dataset the radio is created with no stored STATUS applied.
  if (oDataSet && oDataSet->lOpen()) STATUSRADIO(Value::FromObject(oStatus), oDataSet->engine().FieldGet("STATUS"));
  oStatus->Create(*oGroupBox1);
  Named(oStatus, "oStatus")->SetBounds(314, 18, 120, 72);
  oLabel11 = BoldLabel(*oGroupBox1, QStringLiteral("SAT:"), 232, 103, 30);
  oCBxFormaPago = std::make_shared<TComboBox>();
  oCBxFormaPago->SetBalloon(QStringLiteral("Expresar la clave de la forma en que se realiza el pago"));
  oCBxFormaPago->Create(*oGroupBox1);
  Named(oCBxFormaPago, "oCBxFormaPago")->SetBounds(266, 100, 168, 21);
  oCBxFormaPago->SetEvent("OnChange", me, "CBxFormaPagoChange");

  oBanner1 = MakeTitleBanner(*this, QStringLiteral("Edición Concepto"), QRect(0, 0, 462, 44),
                             kit::MakeFont({QStringLiteral("Times New Roman"), 18}));
  oBanner1->SetGradient(kit::XBanner::kDefaultFrom, kit::XBanner::kNavy);
  oBanner1->SetAlignment(Qt::AlignCenter);
  Named(oBanner1, "oBanner1");

  oGroupBox2 = Named(kit::CreateControl<TGroupBox>(*this), "oGroupBox2");
  oGroupBox2->SetText(QStringLiteral("Banco"));
  oGroupBox2->SetBounds(8, 186, 446, 44);
  oCBxConcepto = std::make_shared<TComboBox>();
  oCBxConcepto->SetBalloon(QStringLiteral(
      "Idéntifica el concepto de movimiento bancario que se generará\r\ncuando se haga un movimiento de cuenta "
      "por cobrar con el\r\nconcepto actual."));
  oCBxConcepto->Create(*oGroupBox2);
  Named(oCBxConcepto, "oCBxConcepto")->SetBounds(100, 16, 334, 21);
  // Created disabled; FormInitialize also hides its whole group.
  oCBxConcepto->SetEnabled(false);
  oCBxConcepto->SetEvent("OnChange", me, "CBxConceptoChange");
  oLabel10 = BoldLabel(*oGroupBox2, QStringLiteral("Concepto:"), 14, 19, 80);

  oPanel1 = Named(kit::CreateControl<kit::XPanel>(*this), "oPanel1");
  oPanel1->SetBounds(0, 235, 462, 60);
  oLabel4 = kit::CreateControl<kit::XLabel>(*oPanel1);
  oLabel4->SetText(QStringLiteral("No Modificable"));
  Named(oLabel4, "oLabel4")->SetBounds(8, 14, 190, 32);
  // The font is fitted to the text "No Modificable" and the label's content area; the label stays
  // hidden until FormInitialize shows it for a concept that cannot be modified.
  oLabel4->widget()->setFont(kit::FitFont(kit::MakeFont({QStringLiteral("Arial Black"), 18, true}),
                                          oLabel4->text(), oLabel4->widget()->contentsRect().size()));
  oLabel4->widget()->setStyleSheet(QStringLiteral("color: red;"));
  oLabel4->widget()->hide();
  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 18});
  oButtGraba = MakeMsgButton(*oPanel1, MsgButtonKind::kAccept, QStringLiteral("Grabar"), QRect(210, 10, 118, 40), narrow);
  Named(oButtGraba, "oButtGraba");
  SetButtonPicture(*oButtGraba, QStringLiteral("bCheck_Ok"));
  // The dialog ends with 1 once ButtGrabaClick has accepted the concept.
  oButtGraba->set_modal_result(kit::kResultNone);
  oButtGraba->SetEvent("OnClick", me, "ButtGrabaClick");
  oButtGraba->SetEvent("OnCheckState", me, "ButtGrabaCheckState");
  oBtnSalir =
      MakeMsgButton(*oPanel1, MsgButtonKind::kCancel, QStringLiteral("Cancelar"), QRect(336, 10, 118, 40), narrow);
  Named(oBtnSalir, "oBtnSalir");
  SetButtonPicture(*oBtnSalir, QStringLiteral("bCheckX"));

  // Binding needs oClave and oDescrip, so it can only run after both exist.
  DataCreate();
  // All four controls take their state from ClaveCheckState, so they follow lModifica and the
  // adding state together.
  for (const auto& control : std::vector<std::shared_ptr<kit::XComponent>>{oClave, oDescrip, oCBxMovto, oStatus}) {
    control->SetEvent("OnCheckState", me, "ClaveCheckState");
  }
  oClave->SetEvent("OnExit", me, "ClaveExit");
  SetEvent("OnInitialize", me, "FormInitialize");
  SetEvent("OnClose", me, "FormClose");
}

// oDataSet is taken only when the owner has that member holding a TDBFDataSet; otherwise it stays
// null and each dataset step of the dialog is skipped. While the owner appends (lOnAppend true),
// its OnPostAppend is pointed at ConceptoNuevo so the new blank record gets the defaults.
void TConcepEdit::FormCreate() {
  std::shared_ptr<kit::XForm> window = owner();
  if (!window) return;
  const Value dataset = window->HasMember("oDataSet") ? window->Get("oDataSet") : Value();
  if (dataset.is_object()) oDataSet = std::dynamic_pointer_cast<TDBFDataSet>(dataset.object_ref());
  if (window->HasMember("lOnAppend") && IsTrue(window->Get("lOnAppend"))) {
    window->SetEvent("OnPostAppend", shared_from_this(), "ConceptoNuevo");
  }
}

void TConcepEdit::DataCreate() {
  if (!oDataSet || !oDataSet->lOpen()) return;
  oClave->BindField(oDataSet->engine(), "CLAVE");
  oDescrip->BindField(oDataSet->engine(), "DESCRIP");
}

// The kinds come from the owner's ListaMovtos when it answers an array; otherwise the list is
// empty. The first kind whose text starts with the trimmed stored MOVTO is chosen: kinds
// "Ingreso", "Egreso" and stored "E" choose index 1. A blank or unread MOVTO is the empty prefix,
// which matches the first kind.
void TConcepEdit::CBxMovtoCreate() {
  std::shared_ptr<kit::XForm> window = owner();
  QStringList kinds;
  if (window && window->HasMethod("ListaMovtos")) {
    const Value list = window->Send("ListaMovtos", {});
    if (list.is_array()) {
      for (const Value& kind : list.array()) kinds << kit::FromCp1252(TextOf(kind));
    }
  }
  oCBxMovto->SetItems(kinds);
  QString stored;
  if (oDataSet && oDataSet->lOpen()) stored = kit::FromCp1252(TextOf(oDataSet->engine().FieldGet("MOVTO"))).trimmed();
  for (int i = 0; i < kinds.size(); ++i) {
    if (kinds[i].startsWith(stored)) {
      oCBxMovto->Select(i);
      break;
    }
  }
}

void TConcepEdit::FormInitialize() {
  if (oDataSet && oDataSet->lOpen()) {
    // cTipo becomes the dataset's active tag name, which decides below whether this is a fund
    // concept.
    cTipo = oDataSet->OrdName();
    lModifica = IsTrue(oDataSet->engine().FieldGet("MODIFICA"));
    // Chooses the SAT payment form whose item matches the stored CLAVESAT.
    oCBxFormaPago->Select(oCBxFormaPago->ItemOf(oDataSet->engine().FieldGet("CLAVESAT")));
  }
  oLabel4->widget()->setVisible(!lModifica);
  oGroupBox2->widget()->hide();
  // For a fund tag new concepts are stored with type "H", and the SAT list is hidden and emptied,
  // so it offers no payment form.
  if (funds::IsFundTag(cTipo)) {
    cTipo = "H";
    SetCaption(caption() + QStringLiteral("  - Fondo Fijo"));
    oLabel11->widget()->hide();
    oCBxFormaPago->widget()->hide();
    oCBxFormaPago->SetItems({});
  }
  RequestFormState();
  oClave->widget()->setFocus(Qt::OtherFocusReason);
}

// True only while the open dataset's current record is a new one being appended.
bool TConcepEdit::Adding() const { return oDataSet && oDataSet->lOpen() && oDataSet->engine().adding(); }

// The key as typed, before it is committed, converted to CP1252 like the stored field.
std::string TConcepEdit::TypedKey() const { return kit::ToCp1252(oClave->text()); }

// Leaving toward "Cancelar" is always allowed. Only a new concept is checked here; an edited one
// is checked when saved. false, after the stop box and a beep, refuses the exit.
bool TConcepEdit::ClaveExit(kit::XControl* next) {
  if (next != nullptr && next == oBtnSalir.get()) return true;
  if (!Adding() || !funds::ConceptKeyTaken(*oDataSet, TypedKey(), 0)) return true;
  VMSGSTOP(kit::FromCp1252(funds::kClaveExistente));
  kit::Beep();
  return false;
}

void TConcepEdit::ConceptoNuevo() {
  // A new concept starts from the defaults, never from the concept the dataset stood on when the
  // lists were made: the first kind ("Ingreso") and "Activo".
  oCBxMovto->Select(0);
  oStatus->Select(1);
  if (oDataSet && oDataSet->lOpen()) {
    // A clone reads the table without moving the record under edit in oDataSet.
    std::shared_ptr<TDBFDataSet> reader = oDataSet->Clone();
    // An empty table leaves cTipo, lModifica and the label as FormInitialize set them.
    if (reader && reader->lOpen() && reader->engine().KeyCount() > 0) {
      // The record under way is blank: the type comes from a stored concept of the tag.
      reader->engine().GoTop();
      const std::string stored = TextOf(reader->engine().FieldGet("TIPO"));
      // A blank stored TIPO keeps the tag-derived cTipo.
      if (stored.find_first_not_of(' ') != std::string::npos) cTipo = stored;
      lModifica = true;
      oLabel4->widget()->hide();
    }
  }
  RequestFormState();
}

void TConcepEdit::FormClose() {
  // Pairs with FormCreate's hook so the owner no longer calls ConceptoNuevo on a closed dialog; it
  // runs even when no hook was set.
  if (std::shared_ptr<kit::XForm> window = owner()) window->SetEvent("OnPostAppend", kit::Handler());
}

// Key, description, kind and status are editable for a modifiable concept or any new one.
bool TConcepEdit::ClaveCheckState() const { return lModifica || Adding(); }

void TConcepEdit::CBxConceptoChange() {
  // A bank concept change is recorded only for a concept that cannot be modified.
  if (!lModifica) lModixBanco = true;
}

// Tells `reason` (CP1252 bytes) in a stop box and returns the focus to the key edit.
void TConcepEdit::Refuse(const std::string& reason) {
  VMSGSTOP(kit::FromCp1252(reason));
  oClave->widget()->setFocus(Qt::OtherFocusReason);
}

// Answers false without ending the dialog on each refusal, and true after ending it with 1.
// Nothing happens unless the dataset is open and in edit or append; no Post is done here.
bool TConcepEdit::ButtGrabaClick() {
  if (!oDataSet || !oDataSet->lOpen() || !oDataSet->engine().editing()) return false;
  kit::XDbfDataSet& record = oDataSet->engine();
  // The edits are committed first so the buffer's CLAVE read below is the typed key.
  oClave->CommitToField();
  oDescrip->CommitToField();

  const bool adding = Adding();
  const std::string key = TypedKey();
  // 0 for a new concept, the record's number otherwise; it goes to ConceptKeyRefusal with the key.
  const uint32_t own_record = adding ? 0 : record.RecNo();
  bool key_changed = adding;
  std::string stored_key;
  // For an edit the stored key is read through a clone on the same record, since the buffer
  // already holds the typed key: stored "AB", typed "AC" gives key_changed true. If the clone
  // cannot open, key_changed stays false and stored_key empty, so the in-use, lock and key checks
  // are skipped.
  if (!adding) {
    std::shared_ptr<TDBFDataSet> reader = oDataSet->Clone();
    if (reader && reader->lOpen()) {
      reader->engine().GoTo(own_record);
      stored_key = TextOf(reader->engine().FieldGet("CLAVE"));
      key_changed = stored_key != TextOf(record.FieldGet("CLAVE"));
    }
  }
  // A key that is empty or only blanks is refused before any lock is taken.
  if (key.find_first_not_of(' ') == std::string::npos) {
    Refuse(funds::kClaveVacia);
    return false;
  }
  // Movements keep the key they were recorded with: a key in use cannot change.
  if (!adding && key_changed && funds::ConceptInUse(stored_key)) {
    Refuse(funds::kConceptoEnUso);
    return false;
  }
  // Only a new or changed key takes the lock and the key check; an unchanged key saves without
  // locking.
  if (key_changed) {
    // After a passed check the lock stays in save_lock_, so it is still held when the dialog ends;
    // each refusal releases it first.
    save_lock_ = std::make_unique<funds::ConceptSaveLock>(oDataSet);
    if (!save_lock_->held()) {
      const bool given_up = save_lock_->given_up();
      save_lock_.reset();
      // Given up, the dialog stays as it was: "Grabar" may be pressed again.
      if (!given_up) Refuse("No se pudo bloquear la tabla Concepto.\r\nReintente.");
      return false;
    }
    if (const auto refusal = funds::ConceptKeyRefusal(*oDataSet, key, own_record)) {
      save_lock_.reset();
      Refuse(*refusal);
      return false;
    }
  }

  // With no kind chosen, the first kind is saved.
  if (oCBxMovto->selected_index() < 0) oCBxMovto->Select(0);
  record.FieldPut("MOVTO", Value::Text(funds::MovementCode(kit::ToCp1252(oCBxMovto->selected_text()))));
  record.FieldPut("STATUS", Value::Text(funds::StatusCode(oStatus->selected())));
  // DESCRIP is upper-cased from the committed field, whatever case the edit showed.
  record.FieldPut("DESCRIP", Value::Text(Upper(TextOf(record.FieldGet("DESCRIP")))));
  // TIPO and MODIFICA are written only for a new concept; an edited one keeps its stored type and
  // flag.
  if (adding) {
    record.FieldPut("TIPO", Value::Text(cTipo));
    record.FieldPut("MODIFICA", Value::Logical(true));
  }
  // Any error from writing CLAVESAT is dropped, so it never stops the save.
  xbase::GuardedStep([&] { record.FieldPut("CLAVESAT", Value::Text(kit::ToCp1252(oCBxFormaPago->selected_text()))); },
                     [](const xbase::ErrorRef&) {});
  EndModal(1);
  return true;
}
