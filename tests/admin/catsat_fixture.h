/*
 * The writers put plain comma-separated files with a header row into a folder, one file per
 * catalogue. UseCatalogueFolder then points the settings' text source and query at that folder and
 * fixes the working date. Tests call WriteCatalogues before UseCatalogueFolder. They may overwrite
 * a single file later through WriteCatalogue, since the functions read the folder at call time.
 */
#pragma once

// Catalogue files of the tax authority written by the tests (a handful of rows per file, code
// page 1252), and the settings' text data source and query over their folder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "helpers/vappdata.h"
#include "platform/kit/data/text_query.h"
#include "platform/xbase/dates.h"

namespace catsat_testing {

// Binary mode keeps line ends exactly as given. Opening truncates, so a second write to a name
// replaces the whole catalogue.
inline void WriteCatalogue(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::ofstream out(folder / name, std::ios::binary);
  out << bytes;
}

// Every catalogue the functions read. The working date of the tests is 15/03/2026.
inline void WriteCatalogues(const std::filesystem::path& folder) {
  auto write = [&](const char* name, const char* bytes) { WriteCatalogue(folder, name, bytes); };
  // Every file ends its lines in "\r\n" except catLocalidad, which uses bare "\n", so the reader
  // must take both.
  write("catPais.txt", "pais,nombre,descripcion\r\nARG,Argentina,Argentina\r\nCAN,Canad\xE1,Canad\xE1\r\n"
                       "MEX,M\xE9xico,M\xE9xico\r\nUSA,Estados Unidos,Estados Unidos (los)\r\n");
  write("catEstados.txt", "estado,nombre,pais\r\nJAL,Jalisco,MEX\r\nCMX,Ciudad de M\xE9xico,MEX\r\nTX,Texas,USA\r\n");
  write("catMunicipio.txt", "clave,descripcion,estado\r\n039,Guadalajara,JAL\r\n120,Zapopan,JAL\r\n015,Cuauht\xE9moc,CMX\r\n");
  write("catLocalidad.txt", "clave,descripcion,estado\n01,Guadalajara,JAL\n02,Zapopan,JAL\n01,Ciudad de M\xE9xico,CMX\n");
  // The second colonia's name holds a comma, so it is quoted to stay one field.
  write("catColonias.txt", "colonia,nombre,codpostal\r\n0001,Americana,44160\r\n0002,\"Lafayette, Secci\xF3n\",44160\r\n"
                           "0003,Centro,06000\r\n");
  write("catCodigoPostal.txt", "clave,estado,municipio,localidad\r\n44160,JAL,039,01\r\n06000,CMX,015,01\r\n");
  // Literals are split after some escapes because a hex escape would otherwise absorb the
  // following "a" or "d", both hex digits. The third row's moral column differs from the others
  // only in letter case.
  write("catUsoCFDi.txt", "clave,descripcion,moral,fisica\r\nG01,Adquisici\xF3n de mercanc\xED" "as,S\xED,S\xED\r\n"
                          "D01,Honorarios m\xE9" "dicos,No,S\xED\r\nI01,Construcciones,s\xED,No\r\n");
  write("catUsoCFDi40.txt", "clave,descripcion,moral,fisica\r\nS01,Sin efectos fiscales,S\xED,S\xED\r\n");
  write("catRegimenFiscal.txt", "clave,descripcion,moral,fisica\r\n601,General de Ley Personas Morales,S\xED,No\r\n"
                                "605,Sueldos y Salarios,No,S\xED\r\n");
  // Key "X" cannot be zero-filled like the numeric keys, and "99" has a third value in
  // bancarizado.
  write("catFormaPago.txt", "clave,descripcion,bancarizado\r\n1,Efectivo,No\r\n3,Transferencia,S\xED\r\nX,Mala,No\r\n"
                            "99,Por definir,Opcional\r\n");
  write("catMetodoPago.txt", "clave,descripcion\r\nPUE,Pago en una sola exhibici\xF3n\r\n");
  // Key 2 appears twice, so hashes show a later row replacing an earlier one while lists keep
  // both.
  write("catBanco.txt", "clave,descripcion,RFC\r\n2,Banamex,BNM840515VB1\r\n12,BBVA,BBA830831LJ2\r\n2,Banamex Nuevo,X\r\n");
  write("catImpuestos.txt", "clave,descripcion\r\n001,Isr\r\n002,Iva\r\n");
  // The dates surround the working date 15/03/2026: one ended the day before, one starts on it,
  // one starts the day after, and one ends on it.
  write("catTipoRelacion.txt", "clave,descripcion,fini,ffin\r\n01,Nota de cr\xE9" "dito,01/01/2017,\r\n"
                               "02,Vencida ayer,,14/03/2026\r\n03,Desde hoy,15/03/2026,\r\n04,Desde ma\xF1" "ana,16/03/2026,\r\n"
                               "05,Hasta hoy,,15/03/2026\r\n");
  write("catClaveProdServicio.txt", "claveprodserv,descrip,fini,ffin,similares\r\n01010101,No existe en el cat\xE1logo,"
                                    "01/01/2017,,\r\n");
  write("catUniMedida.txt", "clave,nombre\r\nH87,Pieza\r\n");
  write("catPTipoCadenaPago.txt", "tipocadena,descripcion\r\n01,Spei\r\n");
  // One row starts in 2020 and one ended in 2019; catInCoTerm below has the same pair, giving each
  // dated catalogue one valid key and one expired key.
  write("catFraccionArancelaria.txt", "fraccionarancelaria,descripcion,finicio,ffin,umt\r\n01011001,Caballos,01/01/2020,,06\r\n"
                                      "01011002,Vieja,,31/12/2019,06\r\n");
  write("catMotivoTraslado.txt", "motivotraslado,descripcion\r\n01,Env\xEDo de mercanc\xED" "as\r\n");
  write("catUnidadAduana.txt", "unidadmedida,descripcion\r\n01,Kilo\r\n06,Pieza\r\n");
  write("catTipoOperacion.txt", "tipooperacion,descripcion\r\n2,Exportaci\xF3n\r\n");
  write("catInCoTerm.txt", "incoterm,descripcion,finicio,ffin\r\nCFR,Coste y flete,01/01/2017,\r\nEXW,Vieja,,01/01/2018\r\n");
  write("catClavePedimento.txt", "clavepedimento,descripcion\r\nA1,Importaci\xF3n\r\n");
}

// The settings' catalogue query over `folder`, and the working date 15/03/2026.
inline void UseCatalogueFolder(const std::filesystem::path& folder) {
  auto source = std::make_shared<kit::XTextDataSource>(folder.string());
  source->Create();
  auto query = std::make_shared<kit::XTextQuery>(source);
  // The working date stored here is what the validity columns fini, ffin, finicio are measured
  // against.
  AppData().AddData("oADODataSourceText", xbase::Value::FromObject(source));
  AppData().AddData("oSQLQueryText", xbase::Value::FromObject(query));
  AppData().AddData("dFechadeTrabajo", xbase::Value::FromDate(xbase::MakeDate(2026, 3, 15)));
}

}  // namespace catsat_testing
