#pragma once

#include <functional>
#include <memory>

#include "platform/xbase/dates.h"
#include "printing/vprintdocsform.h"

// The product's document printer: the script-driven document with the data objects that
// print-format scripts read (":oDocumento:cFolio" and the rest). Each data object is a record
// with typed members (kit::XStructObject): read and written by name without regard to case, a
// value of another type converted when assigned. The objects and their defaults are made inside
// New (CreateForm), so the working date and the clock time are those of the document's creation.
//
// xbase members: oAlmacen, oEmisor, oProveedor, oVendedor, oRepartidor, oCliente, oDocumento,
// oXML, oDocumentoCarta, oDocGanadero, oCPOrigen, oCPDestino, oCartaPorte, oAcuse, oNomina,
// oEmpleado, cPDFFile, oProductos, oPago, oPagosRel, oINE (oDocumentoCarta, oDocGanadero,
// oCPOrigen, oCPDestino, oCartaPorte, oNomina, oEmpleado and cPDFFile stay nil); method
// CreateForm.
class FormatoDoctos : public VPrintDocsForm {
 public:
  FormatoDoctos();
  ~FormatoDoctos() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Builds oAlmacen, oEmisor, oVendedor, oRepartidor, oCliente, oProductos, oProveedor,
  // oDocumento, oPago, oPagosRel, oXML, oAcuse and oINE, then the script-driven set-up.
  void CreateForm() override;

  // The clock CreateForm reads for oDocumento:cHora (the system's by default). Set before New.
  void set_clock(std::function<xbase::Timestamp()> clock) { clock_ = std::move(clock); }

  // A data object by name (oDocumento, oXML...), or null.
  std::shared_ptr<kit::XStructObject> Record(std::string_view name) const;

 private:
  std::function<xbase::Timestamp()> clock_;
};

// The working date of the settings (AppData:bFechadeTrabajo, else dFechadeTrabajo, else today).
xbase::Date WorkingDate();

// Registers the class function FORMATODOCTOS (full registry only).
void RegisterFormatoDoctosFunctions();
