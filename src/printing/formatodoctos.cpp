/*
 * Builds the script-visible FORMATODOCTOS object, whose members hold the records that print
 * formats read for a document. Class registers the data members and a CreateForm method on top of
 * VPrintDocsForm. CreateForm fills most of those members with fresh records that MakeRecord builds
 * from groups of names sharing a type letter, sets a few values from settings and the clock, and
 * only then runs the base class's CreateForm. RegisterFormatoDoctosFunctions exposes a constructor
 * function to scripts, and the object it returns has no records until CreateForm is called.
 */
#include "printing/formatodoctos.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "helpers/vappdata.h"
#include "platform/kit/data/x_struct_object.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"

namespace {

using xbase::MemberType;
using xbase::Value;

// Members of one declared type, their names separated by blanks.
struct Group {
  // Expected as 'C', 'N', 'L', 'D' or 'A'; any other letter gets the text default from DefaultOf.
  char type;
  std::string_view names;
};

// The default of a member of `type`: empty text, 0, .F., the working date or an empty list.
Value DefaultOf(char type, xbase::Date working) {
  switch (type) {
    case 'N': return Value::Integer(0);
    case 'L': return Value::Logical(false);
    case 'D': return Value::FromDate(working);
    // Each call makes a new array, so no two list members share one.
    case 'A': return Value::NewArray();
    default: return Value::Text("");
  }
}

// A record with the members of `groups`, each at its type's default (a list member gets an
// empty list of its own).
std::shared_ptr<kit::XStructObject> MakeRecord(std::initializer_list<Group> groups, xbase::Date working) {
  auto object = std::make_shared<kit::XStructObject>();
  kit::XStruct& record = object->record();
  for (const Group& group : groups) {
    std::string_view names = group.names;
    while (!names.empty()) {
      // Runs of blanks yield only empty names, which are skipped, so double blanks do no harm.
      const size_t blank = names.find(' ');
      const std::string_view name = names.substr(0, blank);
      if (!name.empty()) record.AddMember(name, group.type, 0, DefaultOf(group.type, working));
      names = blank == std::string_view::npos ? std::string_view() : names.substr(blank + 1);
    }
  }
  return object;
}

// Branch data shown on documents: CONFIG_SucursalDatos, else lMultiAlmacenes, else .F., each
// read in a guarded step.
bool BranchData() {
  // The first setting that exists decides, even when it is false; the second is tried only when
  // the first is missing or cannot be read.
  for (const char* name : {"CONFIG_SucursalDatos", "lMultiAlmacenes"}) {
    bool found = false;
    bool answer = false;
    xbase::GuardedStep(
        [&] {
          if (!AppData().HasMember(name)) return;
          const Value value = AppData().Get(name);
          found = true;
          // A number counts as true when it is non-zero; any other type, text included, gives
          // false.
          answer = value.is_logical() ? value.logical() : value.is_number() && value.number() != 0;
        },
        [&](const xbase::ErrorRef&) { os::DebugOutput(std::string("FormatoDoctos: no se pudo leer ") + name); });
    if (found) return answer;
  }
  return false;
}

std::string ClockText(xbase::Timestamp now) {
  // E.g. 45296789 milliseconds into the day give 45296 seconds, written "12:34:56"; the modulo 24
  // keeps the hours in range.
  const int64_t seconds = xbase::TimestampMillisOfDay(now) / 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600 % 24), int(seconds / 60 % 60),
                int(seconds % 60));
  return text;
}

}  // namespace

xbase::Date WorkingDate() {
  Value working = OptionalSetting("bFechadeTrabajo");
  // A block setting is called with no arguments, and its result is used in its place.
  if (working.is_block()) working = working.block().Call({});
  // A result that is not a date, or is an empty date, falls back to dFechadeTrabajo, and that in
  // turn falls back to today.
  if (!working.is_date() || working.date().empty()) working = OptionalSetting("dFechadeTrabajo");
  return working.is_date() && !working.date().empty() ? working.date() : xbase::Today();
}

// clock_ supplies the time that CreateForm writes into cHora.
FormatoDoctos::FormatoDoctos() : VPrintDocsForm(Class()), clock_([] { return xbase::Now(); }) {}

FormatoDoctos::~FormatoDoctos() = default;

std::shared_ptr<const xbase::ClassInfo> FormatoDoctos::Class() {
  // Built once on the first call and shared by every later instance.
  static const auto info = [] {
    xbase::ClassBuilder<FormatoDoctos> builder("FORMATODOCTOS", VPrintDocsForm::Class());
    for (const char* name : {"oAlmacen", "oEmisor", "oProveedor", "oVendedor", "oRepartidor", "oCliente", "oDocumento",
                             "oXML", "oDocumentoCarta", "oDocGanadero", "oCPOrigen", "oCPDestino", "oCartaPorte",
                             "oAcuse", "oNomina", "oEmpleado", "cPDFFile", "oProductos", "oPago", "oPagosRel", "oINE"}) {
      // CreateForm does not assign oDocumentoCarta, oDocGanadero, oCPOrigen, oCPDestino,
      // oCartaPorte, oNomina, oEmpleado or cPDFFile; the other 13 members get records.
      builder.Data(name, MemberType::kAny);
    }
    builder.Method("CreateForm", [](xbase::Object& self, std::span<const Value>) {
      static_cast<FormatoDoctos&>(self).CreateForm();
      // The call answers the object itself rather than nil.
      return Value::FromObject(self.shared_from_this());
    });
    return builder.Build();
  }();
  return info;
}

std::shared_ptr<kit::XStructObject> FormatoDoctos::Record(std::string_view name) const {
  const Value value = Get(name);
  // nullptr when the member is not an object, or when its object is not a record.
  return value.is_object() ? std::dynamic_pointer_cast<kit::XStructObject>(value.object_ref()) : nullptr;
}

void FormatoDoctos::CreateForm() {
  // One date read serves every 'D' member created below, so all of them start at the same working
  // date.
  const xbase::Date working = WorkingDate();
  // Set replaces whatever the member held, so calling CreateForm again swaps in fresh records.
  const auto put = [this](const char* member, std::shared_ptr<kit::XStructObject> record) {
    Set(member, Value::FromObject(std::move(record)));
  };
  put("oAlmacen", MakeRecord({{'C', "cClave cNombre cTelefonos cDireccion cCalle cColonia cCiudadEdo cReferencia "
                                    "cLocalidad cNumExterior cNumInterior cCiudad cEstado cPais cCodPostal"}},
                             working));
  // Groups are added in order, so the interleaved types place nDiasCredito between the text
  // members in the record's member order.
  put("oEmisor", MakeRecord({{'C', "cClave cNombre cCalle cColonia cNumExterior cNumInterior cDireccion cCiudadEdo "
                                   "cLocalidad cCiudad cEstado cPais cReferencia ceCorreo cRFC cCURP cCodPostal "
                                   "cRepresentante"},
                             {'N', "nDiasCredito"},
                             {'C', "cRegistroPatronal cRegimenFiscal"}},
                            working));
  put("oVendedor", MakeRecord({{'C', "cClave cNombre cColonia cDireccion cCiudadEdo"}}, working));
  put("oRepartidor", MakeRecord({{'C', "cClave cNombre"}}, working));
  put("oCliente", MakeRecord({{'C', "cClave cNombre cCalle cColonia cNumExterior cNumInterior cDireccion cCiudadEdo "
                                    "cLocalidad cCiudad cEstado cPais cReferencia ceCorreo cRFC cCURP cCodPostal "
                                    "cRepresentante"},
                              {'N', "nDiasCredito"},
                              {'C', "cTelefonos cUsoCFDI"}},
                             working));
  put("oProductos", MakeRecord({{'N', "nTotalGravado nTotalTasaCero nTotalExento nTotalIEPS"}}, working));
  put("oProveedor", MakeRecord({{'C', "cClave cNombre cColonia cDireccion cCiudadEdo cRFC cCodPostal cRepresentante "
                                      "ceCorreo1 ceCorreo2"},
                                {'N', "nDiasCredito"}},
                               working));

  auto document = MakeRecord(
      {{'C', "cCFDDocto cTipoDocumento cEstatus mEncabezado"},
       {'L', "lSucursal"},
       {'C', "cAlmacen cSerie cFolio cFolioMovto cReferencia cDocto cProviene cProvSerie cProvFolio cProvFecha "
             "mmProviene cCondicion"},
       {'D', "dFecha dFechaVence"},
       {'C', "cFechaHora cHora cCaja cNombreCaja cUsuario cAlmOrigen cAlmDestino cConcepto cBeneficiario cVendedor "
             "cNombreVendedor cDocumento cTipoNota cOtroDoctoTipo cOtroDoctoFolio mComentario"},
       {'N', "nArticulos"},
       {'C', "cConcepDescrip"},
       {'N', "nMonto nRecibido nCambio nMontoAhorro"},
       {'A', "aCortes"},
       {'N', "nTasaDescuento1 nTasaDescuento2 nTasaDescuento3 nTasaDescuento4"},
       {'C', "cTasasDescuentos"},
       {'N', "nImporteDescuento1 nImporteDescuento2 nImporteDescuento3 nImporteDescuento4 nDescuentos"},
       {'C', "cMotivoDescuentos"},
       {'N', "nSubtotal nSubtNeto nIEPS_Gas nTasaIEPS_Gas nPorcientoIVA nTasaIVA nIVA nIEPS_Importe nIEPS_Tasa "
             "nIEPS_Porcentaje nPorcientoISH nTasaISH nISH nPorcientoISR nTasaISR nISR nPorcientoISR_Ret "
             "nTasaISR_Ret nISR_Ret nPorcientoIVA_Ret nTasaIVA_Ret nIVA_Ret nPropina nCNIC nCNICTasa "
             "nCNICPorcentaje nCongreso nCongresoTasa nCongresoPorcentaje nTotal nFlete nComision nSaldo"},
       {'L', "lComenta"},
       {'C', "cMoneda"},
       {'N', "nTipoCambio"},
       {'C', "cCuentaPredial"},
       {'N', "nTipoPago"},
       {'C', "cNumCheque cBanco cCuenta"}},
      working);
  // These three are written after creation because their values differ from the type defaults:
  // lSucursal comes from settings, cHora from the clock, and nTipoPago is 1 instead of 0.
  document->record().Set("lSucursal", Value::Logical(BranchData()));
  document->record().Set("cHora", Value::Text(ClockText(clock_())));
  document->record().Set("nTipoPago", Value::Integer(1));
  put("oDocumento", document);

  put("oPago", MakeRecord({{'C', "cFechaHora"},
                           {'D', "dFecha"},
                           {'N', "nTotalPago"},
                           {'C', "cFormaPago cMoneda"},
                           {'N', "nTipoCambio"},
                           {'C', "cNumOperacion cRFCCtaOrd cBancoExtOrd cCuentaOrd cTipoCadenaPago cRFCEmiBenef "
                                 "cCtaBenef cCertPago cSelloPago cCadPago cCondicion"}},
                          working));
  put("oPagosRel", MakeRecord({{'C', "cFolioFiscal cAlmacen cSerie cFolio cMoneda"},
                               {'N', "nTipoCambio nParcialidad nSaldoAnterior nPago nSaldo"},
                               {'C', "cMetodoPago"}},
                              working));

  std::string retentions;
  // Five sets of four names, each name prefixed by its type letter; every name is followed by a
  // blank, so the string ends with one.
  for (int n = 1; n <= 5; ++n) {
    const std::string prefix = "RetLocal" + std::to_string(n) + "_";
    retentions += "c" + prefix + "Nombre n" + prefix + "Monto n" + prefix + "Tasa n" + prefix + "Porcentaje ";
  }
  // cAprobacionFecha sits in a 'D' group and so starts at the working date, while dAprobacionFecha
  // sits in a 'C' group.
  auto xml = MakeRecord({{'C', "cVersion cTipoComprobante cUsoCFDi cCondicionesdeVenta"},
                         {'D', "cAprobacionFecha"},
                         {'C', "cAprobacionHora cAprobacionAnio cAprobacionNum dAprobacionFecha"},
                         {'C', "cSelloDigital cCadenaOriginal cNoCertificado cRFCProvCertificado cFolioFiscal "
                               "cFolioFiscalRelacionado cFolioFiscalTipoRelacion cCertificadoSAT cSellodigitalSAT "
                               "cTimbradoFecha cEmisionFecha cCBB cCBBArchivo cFormadePago cMetododePago "
                               "cEmisorRegimenFiscal cLugardeExpedicion cCuentadePago"}},
                        working);
  // Declared as text, it holds an empty date until something is assigned to it.
  kit::XStruct& xml_record = xml->record();
  // Position is taken as counting from 1, hence the -1 when indexing members().
  xml_record.members()[xml_record.Position("dAprobacionFecha") - 1].value = Value::FromDate(xbase::Date());
  // The retentions, each a text and three numbers, and the two totals.
  for (size_t at = 0; at < retentions.size();) {
    const size_t blank = retentions.find(' ', at);
    const std::string name = retentions.substr(at, blank - at);
    xml_record.AddMember(name, name[0] == 'c' ? 'C' : 'N', 0, DefaultOf(name[0] == 'c' ? 'C' : 'N', working));
    at = blank + 1;
  }
  // Added after the retentions, so these two follow them in member order.
  xml_record.AddMember("nTotalRetencionesLocales", 'N', 0, Value::Integer(0));
  xml_record.AddMember("nTotalTrasladosLocales", 'N', 0, Value::Integer(0));
  put("oXML", xml);

  put("oAcuse", MakeRecord({{'C', "cFolioFiscal cRFCEmisor cSelloSAT cStatusCFDI cFechaCancelacion"}}, working));
  put("oINE", MakeRecord({{'L', "lComplemento"},
                          {'C', "cTipoProceso cIdContabNal cTipoComite cClaveEntidad cIdContabilidad cAmbito"}},
                         working));
  // The base class's CreateForm runs only after all the records above are in place.
  VPrintDocsForm::CreateForm();
}

void RegisterFormatoDoctosFunctions() {
  // Each call creates a new object; CreateForm is not run here.
  xbase::RegisterFunction("FORMATODOCTOS", 0, xbase::Safety::kFullOnly, [](xbase::Call& call) {
    call.result() = Value::FromObject(std::make_shared<FormatoDoctos>());
  });
}
