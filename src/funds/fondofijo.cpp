/*
 * Supplies the product's start-up data to the framework. It provides the table list and the index
 * declarations, both returned as Values through CARGADBFS and CARGAINDICES. It also sets the
 * AppData settings and the Qt identity (locale, translations, title, icon) and holds the rule that
 * turns a date into a fund period key. RegisterFundsFunctions makes these entry points and
 * INITSYSTEM callable by name. SetApplicationIdentity needs a live QApplication, while PeriodKey
 * reads CONFIG_TipoCaja from the settings on each call.
 */
#include "funds/fondofijo.h"

#include <memory>
#include <string_view>

#include <QGuiApplication>
#include <QLocale>
#include <QIcon>

#include "funds/hooks.h"
#include "funds/initsystem.h"
#include "funds/value_checks.h"
#include "helpers/vappdata.h"
#include "helpers/vindex.h"
#include "platform/kit/app/qt_translations.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/forms/pictures.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "shell/frame_settings.h"
#include "shell/version_info.h"

namespace {

using xbase::Value;

Value Pair(std::string_view file, std::string_view alias) {
  Value pair = Value::NewArray();
  pair.array() = {Value::Text(file), Value::Text(alias)};
  return pair;
}

using funds::IsLogicalTrue;

void AddTag(vIndex& declaration, std::string_view tag, std::string_view key, std::string_view condition) {
  declaration.AddTag(Value::Text(tag), Value::Text(key), Value::Text(condition), Value::Logical(false));
}

}  // namespace

void CARGADBFS(Value& aDbfs) {
  std::string params_alias = "Params";
  // With lMultiRFC on and MultiEmpresa "02", the alias is "Params02". A company value that is not
  // text leaves the plain "Params".
  if (IsLogicalTrue(Setting("lMultiRFC"))) {
    const Value company = Setting("MultiEmpresa");
    if (company.is_text()) params_alias += company.text();
  }
  aDbfs = Value::NewArray();
  aDbfs.array() = {Pair("Params", params_alias), Pair("Concepto", "Conceptos"), Pair("MultOpcs", "MultiOpciones"),
                   Pair("FondFijo", "FondoFijo"), Pair("FondFMov", "FondoFMovimientos")};
}

Value CARGAINDICES(bool lParams) {
  Value declarations = Value::NewArray();
  auto add = [&](const std::shared_ptr<vIndex>& declaration) {
    declarations.array().push_back(Value::FromObject(declaration));
  };
  // Params is declared first, and without tags, only when asked for.
  if (lParams) add(vIndex::Make("Params", "Par\xE1metros del Sistema"));

  auto options = vIndex::Make("MultOpcs", "Conceptos Varios");
  AddTag(*options, "Tipo", "Tipo", "!Deleted()");
  add(options);

  auto concepts = vIndex::Make("Concepto", "Conceptos");
  // Both concept tags use the key Clave. FondoFijo shows only live records of Tipo "H", and
  // Papelera shows only the deleted ones.
  AddTag(*concepts, "FondoFijo", "Clave", "Tipo == \"H\" .AND. !Deleted()");
  AddTag(*concepts, "Papelera", "Clave", "Deleted()");
  add(concepts);

  auto headers = vIndex::Make("FondFijo", "Fondos Fijos");
  AddTag(*headers, "Fecha", "DtoS(Fecha)", "!Deleted()");
  add(headers);

  // The trailing blank belongs to the description.
  auto movements = vIndex::Make("FondFMov", "Fondos Fijos, Movimientos ");
  AddTag(*movements, "Fecha", "DtoS(Fecha)", "!Deleted()");
  // Cajas orders by the date key followed by Caja and Almacen, so records of one day group by box
  // and then by store.
  AddTag(*movements, "Cajas", "DtoS(Fecha)+Caja+Almacen", "!Deleted()");
  add(movements);
  return declarations;
}

namespace funds {

void SetProductSettings() {
  VAppData& settings = AppData();
  settings.Set("RDD", Value::Text("DBFCDX"));
  settings.Set("cFHelp", Value::Text("ayuda\\FondoFijo.Hlp"));
  settings.Set("cFileIni", Value::Text("FondoFijoV.Ini"));
  settings.Set("lPDFButton", Value::Logical(true));
  settings.Set("lMailButton", Value::Logical(true));
  settings.Set("cApplication", Value::Text("Gesti\xF3n Fondo Fijo"));
  settings.Set("cAppRegister", Value::Text("FondoFijoV"));
}

void SetApplicationIdentity() {
  // The program speaks Spanish whatever the desktop's language: the standard captions of its
  // boxes ("&Aceptar", "&Cancelar") follow the default locale, and its amounts read as in Mexico.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
  // Qt's own dialogs (files, page set-up, printing) in Spanish too.
  kit::LoadQtTranslations();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Gestión de Fondo Fijo"));
  const QIcon icon = kit::PictureIcon(QStringLiteral("Application_icoVelko"));
  // When the picture is absent, Qt's default icon is left in place.
  if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
  kit::Application().Set("cVersion", Value::Text(shell::version_info::kVersion));
}

std::string PeriodKey(xbase::Date date) { return PeriodKey(date, Setting("CONFIG_TipoCaja")); }

std::string PeriodKey(xbase::Date date, const Value& tipo_caja) {
  const std::string day_key = xbase::DateToKey(date);
  // Monthly mode keeps the first six characters of the "yyyymmdd" key, year and month. Seeking
  // that partial key on tag Fecha reaches the first header of the month.
  if (tipo_caja.is_number() && tipo_caja.number() == 2) return day_key.substr(0, 6);
  // A nil, text or any other number falls back to daily mode and is logged.
  if (!(tipo_caja.is_number() && tipo_caja.number() == 1)) {
    std::string shown = "?";
    // Any error raised while formatting the bad value is swallowed, and the log then shows "?".
    xbase::GuardedStep([&] { shown = xbase::TextForm(tipo_caja); }, [](const xbase::ErrorRef&) {});
    os::DebugOutput("PeriodKey: CONFIG_TipoCaja " + shown + " no es 1 ni 2; se toma 1 (diario)");
  }
  return day_key;
}

void RegisterFundsFunctions() {
  using xbase::Call;
  using xbase::Safety;
  xbase::RegisterFunction("INITSYSTEM", 2, Safety::kFullOnly,
                          [](Call& call) { INITSYSTEM(call.arg(0), call.arg(1)); });
  xbase::RegisterFunction(
      "CARGADBFS", 1, Safety::kFullOnly,
      [](Call& call) {
        // CARGADBFS takes its argument by reference; a call without arguments does nothing.
        if (call.count() > 0) CARGADBFS(call.ref(0));
      },
      /*by_reference=*/1);
  xbase::RegisterFunction("CARGAINDICES", 1, Safety::kFullOnly, [](Call& call) {
    // Only a logical .T. asks for the Params declaration; nil or any other value counts as false.
    call.result() = CARGAINDICES(call.arg(0).is_logical() && call.arg(0).logical());
  });
  RegisterHookFunctions();
}

}  // namespace funds
