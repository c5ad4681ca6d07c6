#pragma once

#include "platform/xbase/value.h"

// The product's answers to the hooks the framework calls by name. Each is registered under its
// own name by funds::RegisterFundsFunctions.

// DOCPOSSTATUS(Value): the image position of a document status code: the position of Value in
// "ACS" (1 "A" active, 2 "C" cancelled, 3 "S"); anything not found there, the empty code and
// a value that is no text included, answers 1.
int DOCPOSSTATUS(const xbase::Value& Value);

// POSSTATUS(Value): the image position of a catalogue status code: 1 for nothing, else the
// position of Value in "ABS" (1 "A" Activo, 2 "B" Baja, 3 "S" Suspendido); anything not found
// there answers 1.
int POSSTATUS(const xbase::Value& Value);

// STATUSRADIO(oSender, cStatus): chooses in the radio menu oSender the choice at POSSTATUS(
// cStatus). Raises the argument error when oSender is no radio menu.
void STATUSRADIO(const xbase::Value& oSender, const xbase::Value& cStatus);

// ALMACENESARRAY(): the branch list of the user administration; this product has none: an
// empty list.
xbase::Value ALMACENESARRAY();

// VENDEDORESARRAY(): the salesman list of the user administration. With AppData:lUsuarioVendedor
// off (its default) an empty list. With it on, the table Vendedor opened shared through VDBUSE on
// the data folder's data source: "" first, then CLAVE + ": " + the trimmed NOMBRE of each row
// whose STATUS is "A", in the table's order; the table is closed on every path. A table that does
// not open raises an error (kOpen), and the user administration hides its list.
xbase::Value VENDEDORESARRAY();

// VDIRORGANIZA(cRoot, dDate, cSub): the folder of a document's PDF file: cRoot unchanged.
xbase::Value VDIRORGANIZA(const xbase::Value& cRoot);

namespace funds {

// Registers DOCPOSSTATUS, POSSTATUS, ALMACENESARRAY, VDIRORGANIZA, DATALMACEN (which does nothing
// and answers nothing) and BUSCACONCEPTO in both registries, and STATUSRADIO and VENDEDORESARRAY
// (a window, a table) in the full one only.
void RegisterHookFunctions();

}  // namespace funds
