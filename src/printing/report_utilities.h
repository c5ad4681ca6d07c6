#pragma once

#include "platform/xbase/value.h"

// The document windows' quick printer and format changes, and the header set-up of their cut
// reports. Texts are code page 1252.

// CAMBIARIMPRESORA(oForm, bPrinter, [lMultiple]): for a supervisor or the owner only (anyone
// else gets no reaction at all), the printer choice dialog on the assignment bPrinter answers,
// in single selection; accepted, bPrinter is given "printer;Sí|No;copies". Accepted or not, the
// window's printer panel shows bPrinter's value (oForm:SetBarPrinter). lMultiple is not used.
// The change lasts as long as what bPrinter writes: no file is written.
void CAMBIARIMPRESORA(const xbase::Value& oForm, const xbase::Value& bPrinter, const xbase::Value& lMultiple = {});

// CAMBIAFORMATO(oForm, bFormat): the same rights; the format choice dialog on bFormat's value;
// accepted, bFormat is given the chosen script's name without trailing blanks (a name that is
// not a plain file name of the formats folder gets the stop box "Nombre de formato no válido."
// and changes nothing); then oForm:SetBarFormat shows bFormat's value.
void CAMBIAFORMATO(const xbase::Value& oForm, const xbase::Value& bFormat);

// REPORTEXCORTES(oSender, oReport, [cTitulo], [cFolio]): the header of a cut report from the
// sender window's controls (those it has): the report printer from LPT_Cortes (first field;
// "" when unreadable), the header line from cTitulo or the title edit oTitulo (in multi-branch
// mode with ": " and the branch name), cFolio and the fund list's text as title lines, the
// period "de <start> al <end>" (oCbxCiclo ticked) or the start date, the summary flag
// (oSummary), the preview flag (oPreview, .T. when absent), and the totals' texts "Subtotales:"
// and "Sumas Totales:". Answers oReport.
xbase::Value REPORTEXCORTES(const xbase::Value& oSender, const xbase::Value& oReport, const xbase::Value& cTitulo = {},
                            const xbase::Value& cFolio = {});

// Registers CAMBIARIMPRESORA, CAMBIAFORMATO and REPORTEXCORTES (full registry only).
void RegisterReportUtilityFunctions();
