#pragma once

#include <memory>
#include <string_view>

#include "helpers/vindex.h"
#include "screen/data/tdataset.h"
#include "screen/data/tdatasource.h"

// MKREINDEX(oDbFile, oDSrc, cDir1, oProgress): rebuilds the index file of the table declared by
// oDbFile (a vIndex) in the folder of oDSrc (AppData:oDataSource when null):
//   1. opens the table (cDBF + VDBFILEEXT()) exclusively and without its index; when that fails
//      (the table is open elsewhere, missing or damaged) it raises before touching anything;
//   2. compiles every declared key and condition; one that does not compile raises before
//      anything is touched;
//   3. builds every declared tag in declaration order with its key, condition, descending and
//      unique flags into a new index file beside the old one, each under the busy cursor and
//      followed by the pending window events; the progress (optional, borrowed) shows each build
//      and ends full;
//   4. puts the new file in place of the index file (cDBF + VIDXEXT(), any case) whole, so that a
//      stop at any point leaves the old index or the new one; when no tags are declared it erases
//      the index file and clears the table's mark that says it has one;
//   5. closes the table.
// cDir1 is not used. Failures raise xbase::Error (kOpen for the open, kCreate for an index that
// cannot be erased or written or a tag whose key or condition does not compile) whose
// description says in Spanish what failed and why ("No se pudo abrir en exclusiva la tabla Movs:
// en uso por otro usuario"); the caller reports it. A failure leaves the old index as it was.
void MKREINDEX(const vIndex& oDbFile, std::shared_ptr<TDataSource> oDSrc = nullptr, std::string_view cDir1 = {},
               DataSetProgress* oProgress = nullptr);

// Registers MKREINDEX(oDbFile, oDSrc, cDir1, oProgress) by name, in the full registry only (it
// erases and rewrites index files). From scripts oProgress is a progress bar object or nil.
void RegisterReindexFunctions();
