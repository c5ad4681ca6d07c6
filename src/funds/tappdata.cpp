#include "funds/tappdata.h"

#include <string_view>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"

namespace {

using xbase::MemberType;
using xbase::Value;

// Read once while the program loads, so that a run that goes past midnight keeps its date.
const xbase::Date kProcessStart = xbase::Today();

Value TextList(std::initializer_list<std::string_view> texts) {
  Value list = Value::NewArray();
  for (std::string_view text : texts) list.array().push_back(Value::Text(text));
  return list;
}

}  // namespace

struct TAppData::Anchor {
  TAppData* owner;
};

namespace funds {

xbase::Date ProcessStartDate() { return kProcessStart.empty() ? xbase::Today() : kProcessStart; }

TAppData& CreateTAppData() {
  auto current = kit::XAppData::Initialize([] { return std::make_shared<TAppData>(); });
  auto* settings = dynamic_cast<TAppData*>(current.get());
  if (settings == nullptr) {
    xbase::Raise(xbase::ErrorCode::kCreate, "Create error",
                 "TAPPDATA: the settings object " + current->class_name() + " was created before the product's", {},
                 1004);
  }
  return *settings;
}

}  // namespace funds

TAppData::TAppData() : VAppData(Class()), anchor_(std::make_shared<Anchor>(Anchor{this})) {
  // Lists get one copy per object: a class default would be shared by every instance.
  Set("aTiendas", Value::NewArray());
  Set("hPACs", Value::NewArray());
  Set("LPT_PagoComisiones", TextList({"Default", "S\xED"}));
  Set("LPT_CFDPagos", TextList({"Default", "S\xED"}));
  Set("dFechadeTrabajo", Value::FromDate(funds::ProcessStartDate()));
  std::weak_ptr<Anchor> anchor = anchor_;
  Set("bFechadeTrabajo", Value::FromBlock(xbase::MakeNativeBlock([anchor](std::span<const Value>) -> Value {
        const std::shared_ptr<Anchor> alive = anchor.lock();
        return alive ? alive->owner->Get("dFechadeTrabajo") : Value();
      })));
}

TAppData::~TAppData() = default;

std::shared_ptr<const xbase::ClassInfo> TAppData::Class() {
  static const auto info = [] {
    const Value none{};
    const Value yes = Value::Logical(true);
    const Value no = Value::Logical(false);
    const Value empty_text = Value::Text(std::string_view());
    xbase::ClassBuilder<TAppData> builder("TAPPDATA", VAppData::Class());
    auto any = [&](std::string_view name, const Value& default_value) {
      builder.Data(name, MemberType::kAny, default_value);
    };
    // The order is the declaration order the framework lists members in.
    any("cFHelp", Value::Text("Ayuda.Hlp"));
    any("dFechadeTrabajo", none);  // per object: the start date
    any("bFechadeTrabajo", none);  // per object: the block over this object's date
    any("aTiendas", none);         // per object: an empty list
    any("lMultiEmpresas", no);
    any("SucursalDatos", no);
    any("MultiAlmacenes", no);
    any("lAlmacenConect", yes);
    any("cAlmacen", Value::Text("0"));
    any("cAlmacenClave", Value::Text("  "));
    any("cAlmacenNombre", Value::Text(" "));
    any("nClienteDigs", Value::Integer(5));
    any("nFolioDigs", Value::Integer(6));
    any("nSerieDigs", Value::Integer(10));
    any("hPACs", none);  // per object: an empty list
    any("PAC_Opciones", none);
    any("FORMS_PagoComisiones", Value::Text("VendedorPagoComisiones.V"));
    any("LPT_PagoComisiones", none);  // per object: {"Default", "Sí"}
    any("FORMS_CFDPagos", Value::Text("CFDPagos10.V"));
    any("LPT_CFDPagos", none);  // per object: {"Default", "Sí"}
    any("Config_ProdPrecio5", no);
    any("Config_Precio33", Value::Integer(2));
    any("Config_Tasa33", Value::Integer(6));
    any("Config_Cantidad33", Value::Integer(3));
    any("Config_SucursalPrecios", no);
    any("cFolioFiscalRel", empty_text);
    any("DEFAULT_MultiImpuestos", yes);
    any("CFD_VersionXML", empty_text);
    return builder.Build();
  }();
  return info;
}
