// The company parameters window's class and layout.

#include <QAbstractButton>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "admin/vparameters.h"
#include "helpers/vappdata.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/controls/x_edit.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_image.h"
#include "screen/controls/tcombobox.h"
#include "screen/controls/tedit.h"
#include "screen/controls/tglassbtn.h"
#include "screen/data/tdbfdataset.h"
#include "screen/forms/tgroupbox.h"
#include "screen/forms/ttabctrl.h"

namespace {

using xbase::Value;

// The banner's gradient runs from the banner's default start colour to this navy (red 0, green 0,
// blue 128).
const QColor kParametersNavy(0, 0, 128);

// An edit whose typed letters become lower case.
class LowerCaseEdit : public TEdit {
 public:
  // Lower-cases what TEdit's own filter returns, so the base filtering runs first; the e-mail and
  // web fields use this edit, so what is typed into them reaches the edit in lower case.
  QString FilterTyped(const QString& typed, int position) override {
    return TEdit::FilterTyped(typed, position).toLower();
  }
};

// Sets the bounds and gives the Qt widget the layout's member name as its object name; a control
// without a widget only gets its bounds. It returns the same pointer, so a control can be created,
// placed and stored in one expression.
template <typename T>
std::shared_ptr<T> Placed(std::shared_ptr<T> control, const char* name, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  if (control->widget() != nullptr) control->widget()->setObjectName(QString::fromLatin1(name));
  return control;
}

// A right-aligned caption 16 pixels high, moved down 3 pixels from `top` so it sits level with the
// 21-pixel field beside it; the label is made on `parent` and kept in no member.
void Caption(kit::XControl& parent, const char* text, int left, int top, int width) {
  auto label = kit::CreateControl<kit::XLabel>(parent);
  label->SetText(QString::fromUtf8(text));
  label->SetBounds(left, top + 3, width, 16);
  if (label->widget() != nullptr) label->widget()->setProperty("alignment", int(Qt::AlignRight | Qt::AlignVCenter));
}

// A 21-pixel edit. A max_length of 0 or less leaves the widget's own limit in place, and `upper`
// turns on the edit's upper-casing: oRFC gets 15 characters in upper case, oTelefonos gets 0 and
// so no limit here.
std::shared_ptr<TEdit> TextEdit(kit::XControl& parent, const char* name, int left, int top, int width, int max_length,
                                bool upper = false) {
  auto edit = Placed(kit::CreateControl<TEdit>(parent), name, left, top, width, 21);
  edit->set_upper_case(upper);
  if (auto* line = qobject_cast<QLineEdit*>(edit->widget()); line != nullptr && max_length > 0) {
    line->setMaxLength(max_length);
  }
  return edit;
}

// The combo is marked editable before it is created on `parent`, then placed 22 pixels high, so
// its text can be typed as well as picked from the catalogue entries.
std::shared_ptr<TComboBox> EditableCombo(kit::XControl& parent, const char* name, int left, int top, int width) {
  auto combo = std::make_shared<TComboBox>();
  combo->set_editable(true);
  combo->Create(parent);
  return Placed(combo, name, left, top, width, 22);
}

// A non-null `style` is a Qt style sheet set on the button's widget; nullptr keeps the default
// look, as for "&examinar...".
std::shared_ptr<TGlassBtn> Button(kit::XControl& parent, const char* name, const char* text, int left, int top,
                                  int width, int height, const char* style) {
  auto button = Placed(kit::CreateControl<TGlassBtn>(parent), name, left, top, width, height);
  button->SetText(QString::fromUtf8(text));
  if (style != nullptr) button->widget()->setStyleSheet(QString::fromLatin1(style));
  return button;
}

// The look-up button's picture: a white magnifying glass.
QIcon MagnifierIcon() {
  // A 16 by 16 transparent picture: a 2-pixel white ring in the square from (2,2) to (10,10), and
  // a 3-pixel round-capped handle from (10,10) to (14,14).
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.drawEllipse(QRectF(2, 2, 8, 8));
  painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(10, 10), QPointF(14, 14));
  return QIcon(picture);
}

}  // namespace

void vParameters::CreateForm() {
  // `me` is the object every SetEvent below calls back, by the handler names the class registers.
  const xbase::ObjectRef me = shared_from_this();
  SetCaption(QStringLiteral("Parámetros"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(720, 524);
  widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));

  // FormCreate runs before any control of the window is made.
  FormCreate();

  oBanner1 = Placed(kit::CreateControl<kit::XBanner>(*this), "oBanner1", 0, 0, 720, 56);
  oBanner1->widget()->setFont(kit::MakeFont({QStringLiteral("Times New Roman"), 32}));
  oBanner1->SetTextColor(Qt::white);
  oBanner1->SetGradient(kit::XBanner::kDefaultFrom, kParametersNavy);
  oBanner1->SetAlignment(Qt::AlignCenter);
  oBanner1->SetText(QStringLiteral("Configuraciones del Sistema"));

  oFolder1 = Placed(kit::CreateControl<TTabCtrl>(*this), "oFolder1", 8, 64, 704, 398);
  oFolderPage1 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage1->SetText(QStringLiteral("Empresa"));
  oFolderPage2 = kit::CreateControl<TTabItem>(*oFolder1);
  oFolderPage2->SetText(QStringLiteral("Pantalla"));

  // Page "Empresa": two columns of captions and fields under "Datos Generales".
  oGroupBox1 = Placed(kit::CreateControl<TGroupBox>(*oFolderPage1), "oGroupBox1", 8, 8, 682, 350);
  oGroupBox1->SetText(QStringLiteral("Datos Generales"));
  kit::XControl& box = *oGroupBox1;
  constexpr int kLeftCaption = 2, kLeftField = 144, kRightCaption = 352, kRightField = 440;
  constexpr int kCaptionWidth = 138, kRightCaptionWidth = 84, kWideField = 526, kField = 200, kRightWidth = 230;
  int top = 24;
  // Returns the current row's top and moves on 28 pixels: the first call gives 24, the next 52,
  // then 80, so each y below is one row lower than the last.
  auto row = [&top] { return (top += 28) - 28; };
  int y = row();
  Caption(box, "Nombre o Razón Social:", kLeftCaption, y, kCaptionWidth);
  oEmpresa = TextEdit(box, "oEmpresa", kLeftField, y, kWideField, 60);
  y = row();
  Caption(box, "Nombre Comercial:", kLeftCaption, y, kCaptionWidth);
  oRazonSocial = TextEdit(box, "oRazonSocial", kLeftField, y, kWideField, 60);
  y = row();
  Caption(box, "Calle:", kLeftCaption, y, kCaptionWidth);
  oDireccion = TextEdit(box, "oDireccion", kLeftField, y, kWideField, 50);
  y = row();
  Caption(box, "Colonia:", kLeftCaption, y, kCaptionWidth);
  oColonia = EditableCombo(box, "oColonia", kLeftField, y, kWideField);
  oColonia->SetBalloon(QStringLiteral("Colonia perteneciente a la dirección del cliente."));
  y = row();
  Caption(box, "No. Ext.:", kLeftCaption, y, kCaptionWidth);
  oNumExterior = TextEdit(box, "oNumExterior", kLeftField, y, 100, 10);
  Caption(box, "No. Int.:", kRightCaption, y, kRightCaptionWidth);
  oNumInterior = TextEdit(box, "oNumInterior", kRightField, y, 100, 10);
  y = row();
  Caption(box, "C. Postal:", kLeftCaption, y, kCaptionWidth);
  // The postal code takes at most 8 characters.
  oCPostal = TextEdit(box, "oCPostal", kLeftField, y, 100, 8);
  // The look-up button sits 6 pixels right of the 100-pixel postal field and one pixel higher; at
  // 23 pixels it overhangs the 21-pixel field by one pixel above and below.
  oBtnCodPostal = Button(box, "oBtnCodPostal", "", kLeftField + 106, y - 1, 28, 23,
                         "QPushButton { background: #1e50c8; }");
  if (auto* button = qobject_cast<QAbstractButton*>(oBtnCodPostal->widget())) button->setIcon(MagnifierIcon());
  oBtnCodPostal->widget()->setToolTip(QStringLiteral("Buscar el código postal"));
  oBtnCodPostal->SetEvent("OnClick", me, "BtnCodPostalClick");
  // BtnCodPostalCheckState always answers true.
  oBtnCodPostal->SetEvent("OnCheckState", me, "BtnCodPostalCheckState");
  Caption(box, "Localidad:", kRightCaption, y, kRightCaptionWidth);
  oLocalidad = EditableCombo(box, "oLocalidad", kRightField, y, kRightWidth);
  y = row();
  Caption(box, "R.F.C.:", kLeftCaption, y, kCaptionWidth);
  oRFC = TextEdit(box, "oRFC", kLeftField, y, kField, 15, true);
  Caption(box, "Ciudad.:", kRightCaption, y, kRightCaptionWidth);
  oCiudad = EditableCombo(box, "oCiudad", kRightField, y, kRightWidth);
  y = row();
  Caption(box, "C.U.R.P.:", kLeftCaption, y, kCaptionWidth);
  oCURP = TextEdit(box, "oCURP", kLeftField, y, kField, 18, true);
  Caption(box, "Estado:", kRightCaption, y, kRightCaptionWidth);
  oEstado = EditableCombo(box, "oEstado", kRightField, y, kRightWidth);
  // A change of state runs DBComboBox1Change, and a change of country, below, runs
  // DBComboBox5Change.
  oEstado->SetEvent("OnChange", me, "DBComboBox1Change");
  y = row();
  Caption(box, "Teléfonos:", kLeftCaption, y, kCaptionWidth);
  oTelefonos = TextEdit(box, "oTelefonos", kLeftField, y, kField, 0);
  oTelefonos->SetBalloon(QStringLiteral("Teléfonos de la Empresa."));
  Caption(box, "País:", kRightCaption, y, kRightCaptionWidth);
  oPais = EditableCombo(box, "oPais", kRightField, y, kRightWidth);
  // México is the only entry the country combo gets here.
  oPais->SetItems({QStringLiteral("México")});
  oPais->SetEvent("OnChange", me, "DBComboBox5Change");
  y = row();
  Caption(box, "eCorreo:", kLeftCaption, y, kCaptionWidth);
  // Built through Placed and not TextEdit, the e-mail and web edits get no length limit and no
  // upper-casing; their letters are lower-cased instead.
  oeCorreo = Placed(kit::CreateControl<LowerCaseEdit>(box), "oeCorreo", kLeftField, y, kField, 21);
  oeCorreo->SetBalloon(QStringLiteral("Correo Electrónico de la Empresa."));
  Caption(box, "Web:", kRightCaption, y, kRightCaptionWidth);
  oWeb = Placed(kit::CreateControl<LowerCaseEdit>(box), "oWeb", kRightField, y, kRightWidth, 21);
  y = row();
  Caption(box, "Régimen:", kLeftCaption, y, kCaptionWidth);
  // The regime combo and the regime edit share one spot; here the combo is hidden and the edit
  // shown. TParametros swaps them.
  oCBxRegimen = EditableCombo(box, "oCBxRegimen", kLeftField, y, kWideField);
  oRegimen = TextEdit(box, "oRegimen", kLeftField, y, kWideField, 0, true);
  oCBxRegimen->widget()->hide();
  // This row() call moves on one more row, so the hidden employer registration edit sits below the
  // regime.
  oRegPatron = TextEdit(box, "oRegPatron", kLeftField, row(), kField, 0, true);
  oRegPatron->widget()->hide();

  // Page "Pantalla": the desktop picture and its position.
  kit::XControl& screen = *oFolderPage2;
  Caption(screen, "Posición:", 8, 16, 70);
  oCbBxEstilo = Placed(kit::CreateControl<TComboBox>(screen), "oCbBxEstilo", 84, 16, 160, 22);
  oCbBxEstilo->SetItems({QStringLiteral("Normal"), QStringLiteral("Centrado"), QStringLiteral("Mosaico"),
                         QStringLiteral("Expandir")});
  // The first position, "Normal", is selected when the window is built.
  oCbBxEstilo->Select(0);
  oCbBxEstilo->SetEvent("OnChange", me, "CbBxEstiloChange");
  Caption(screen, "Imagen:", 8, 46, 70);
  // The picture's name is read-only and disabled, so only BtnExaminarClick changes it.
  oNombreImagen = TextEdit(screen, "oNombreImagen", 84, 46, 480, 0);
  if (auto* line = qobject_cast<QLineEdit*>(oNombreImagen->widget())) line->setReadOnly(true);
  oNombreImagen->SetEnabled(false);
  oBtnExaminar = Button(screen, "oBtnExaminar", "&examinar...", 572, 44, 110, 25, nullptr);
  oBtnExaminar->SetEvent("OnClick", me, "BtnExaminarClick");
  oGroupImagen = Placed(kit::CreateControl<TGroupBox>(screen), "oGroupImagen", 84, 80, 598, 270);
  oImage1 = Placed(kit::CreateControl<kit::XImage>(*oGroupImagen), "oImage1", 8, 18, 582, 244);

  oBtnGrabar = Button(*this, "oBtnGrabar", "Grabar", 480, 472, 110, 42,
                      "QPushButton { color: white; background: #107c10; font-weight: bold; }"
                      "QPushButton:disabled { color: #a0c0a0; background: #405840; }");
  oBtnGrabar->SetEvent("OnClick", me, "btnGrabarClick");
  // An OnCheckState handler is named for "Grabar" as well as OnClick.
  oBtnGrabar->SetEvent("OnCheckState", me, "BtnGrabarCheckState");
  oBtnCerrar = Button(*this, "oBtnCerrar", "Cerrar", 600, 472, 110, 42,
                      "QPushButton { color: white; background: #b01010; font-weight: bold; }");
  // "Cerrar" ends the modal loop with result 2; a save ends it with 1.
  oBtnCerrar->set_modal_result(2);
  oBtnCerrar->SetEvent("OnClick", me, "BtnCancelClick");

  // The combos fill themselves in this order, as they are created.
  ColoniaCreate();
  LocalidadCreate();
  CiudadCreate();
  EstadoCreate();
  PaisCreate();
  // OnInitialize and OnShow are bound last, once every control exists.
  SetEvent("OnInitialize", me, "FormInitialize");
  SetEvent("OnShow", me, "FormShow");
}

void TParametros::CreateForm() {
  // The base builds the whole layout first; everything below changes the finished window.
  vParameters::CreateForm();
  SetCaption(QStringLiteral("Parámetros"));
  // A setting counts only when it is text equal to "Si" exactly; a missing setting, another type
  // or "si" gives false.
  auto setting_is = [](const char* name, const char* wanted) {
    const Value value = OptionalSetting(name);
    return value.is_text() && value.text() == wanted;
  };
  Set("lFolioSAT", Value::Logical(setting_is("CFD_FoliosSAT", "Si")));
  Set("lFacturaElectronica", Value::Logical(setting_is("CFD_FacturaElectronica", "Si")));
  const Value multiple = OptionalSetting("lMultiAlmacenes");
  // lMultiAlmacenes is true only when the setting is a logical true.
  Set("lMultiAlmacenes", Value::Logical(multiple.is_logical() && multiple.logical()));
  // Selects the first page, "Empresa".
  oFolder1->SetIndexQuietly(0);
  oCBxRegimen->widget()->show();
  oRegimen->widget()->hide();
  RequestFormState();
}
