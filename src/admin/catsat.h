#pragma once

#include "platform/xbase/value.h"

// The queries on the tax authority's catalogue files (countries, states, municipalities,
// localities, colonias, postal codes, uses, regimes, payment forms and methods, banks, taxes,
// units, product keys and customs data), each a comma-separated file of the catalogue folder read
// through AppData:oSQLQueryText. Every call reads its file anew; nothing is cached.
//
// Shared rules: lBlank (default .T.) puts an entry of three blanks first (in both lists of the
// functions that answer keys and names); lClave (default .F.) puts the key and a separator in
// front of each description; lSplit (default .F.) in the functions answering {keys, names} adds
// each row's key and name to the two lists, and without it one combined entry to the names only.
// Descriptions are upper-cased while Caps Lock is on, except where noted. Values typed by users
// reach the files only as parameters of a typed select, never as statement text.
//
// An error (a missing file, a missing column, a damaged file) ends a function, which answers what
// it had built and writes "Error" with the error's text to the debug output; SQLCODPOSTALLEE,
// SQLLOCALIDADLEE, SQLIDLOCALIDADLEE, SQLMUNICIPIOLEE and SQLIDMUNICIPIOLEE fail silently.
//
// All are registered by name (RegisterCatalogueFunctions), in the full registry only: they read
// files. The C++ functions below are the ones the company parameters window calls.

// {keys, names}.
xbase::Value SQLPAISCARGA(const xbase::Value& lBlank = {}, const xbase::Value& lClave = {}, const xbase::Value& lSplit = {});
xbase::Value SQLESTADOCARGA(const xbase::Value& lBlank = {}, const xbase::Value& lSplit = {});
xbase::Value SQLMUNICIPIOCARGA(const xbase::Value& cEstado, const xbase::Value& lBlank = {}, const xbase::Value& lSplit = {});
xbase::Value SQLLOCALIDADCARGA(const xbase::Value& cEstado, const xbase::Value& lBlank = {}, const xbase::Value& lClave = {},
                        const xbase::Value& lSplit = {});
xbase::Value SQLCOLONIACARGA(const xbase::Value& cCP, const xbase::Value& lBlank = {}, const xbase::Value& lClave = {}, const xbase::Value& lSplit = {});

// One text.
xbase::Value SQLESTADOIDLEE(const xbase::Value& cEstado);
xbase::Value SQLESTADOLEE(const xbase::Value& cEstado, const xbase::Value& lClave = {});
xbase::Value SQLMUNICIPIOLEE(const xbase::Value& cMunicipio, const xbase::Value& cEstado);
xbase::Value SQLLOCALIDADLEE(const xbase::Value& cLocalidad, const xbase::Value& cEstado);
// {estado, municipio, localidad}.
xbase::Value SQLCODPOSTALLEE(const xbase::Value& cCodigoPostal);

namespace admin {

void RegisterCatalogueFunctions();

// The functions of the lists and of the look-ups, registered by RegisterCatalogueFunctions.
void RegisterCatalogueLists();
void RegisterCatalogueLookups();

}  // namespace admin
