#pragma once

#include <string>

#include "platform/xbase/value.h"

// The product's start-up values, its table list, the declarations of its index tags and the
// period rule shared by every fund window.

// CARGADBFS(@aDbfs): makes aDbfs the list of the tables opened at start, each a pair
// {file, alias}: {Params, Params}, {Concepto, Conceptos}, {MultOpcs, MultiOpciones},
// {FondFijo, FondoFijo}, {FondFMov, FondoFMovimientos}. With lMultiRFC on, the alias of Params
// carries the company code MultiEmpresa ("Params" + code). Whatever aDbfs held is replaced.
void CARGADBFS(xbase::Value& aDbfs);

// CARGAINDICES(lParams): a new list of vIndex declarations, one per table: MultOpcs (tag Tipo),
// Concepto (FondoFijo, Papelera), FondFijo (Fecha), FondFMov (Fecha, Cajas); with lParams the
// Params declaration, which has no tags, comes first. The first tag of each table is the order
// a newly opened dataset uses. Every call builds new objects, so callers may change them.
xbase::Value CARGAINDICES(bool lParams = false);

namespace funds {

// The values the product's start puts into AppData before the main window is built: the table
// driver, help file, INI name, caption, product code and the preview's PDF and mail buttons.
// requires: the global AppData is the product's (CreateTAppData).
void SetProductSettings();

// The application's title "Gestión de Fondo Fijo", its Spanish (Mexico) default locale and, when
// the program carries the picture "Application_icoVelko", its icon. requires: a QApplication
// exists.
void SetApplicationIdentity();

// The key of the fund period that holds `date`: "yyyymmdd" when periods last a day
// (CONFIG_TipoCaja 1), "yyyymm" when they last a calendar month (2). Any other setting, or none,
// counts as 1 and is written to the debug output. The empty date gives blanks of that length.
// The period's header is found by seeking this key on the tag Fecha of FondFijo (a partial key
// in monthly mode).
std::string PeriodKey(xbase::Date date);
std::string PeriodKey(xbase::Date date, const xbase::Value& tipo_caja);

// Registers INITSYSTEM(cFileIni, cDir), CARGADBFS(@aDbfs) and CARGAINDICES(lParams) in the full
// registry, so that the framework reaches them by name, and the hook functions beside them
// (RegisterHookFunctions).
void RegisterFundsFunctions();

}  // namespace funds
