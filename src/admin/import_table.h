#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/table_dictionary.h"
#include "platform/os/env.h"

// The import of the tables of another folder into the data folder (mode 3 of the installation
// window on DBF tables), without a window: the window and the tests drive it.
//
// Each target table is held exclusively from its first read to its swap. Its new content (its
// own records followed by the source's, or with `replace` the source's alone) is built beside it
// by the rebuild the normalisation uses (table_rebuild.h) and swapped in, so nothing of the
// target is removed before the source is copied whole, and a failure leaves the target as it
// was. Source records travel in physical order, deleted ones with their mark; each target field
// takes the source field of the same name (any case), and a field missing in the source or of
// another type stays empty. The swap drops the target's index; the caller rebuilds it.

namespace admin {

struct ImportHooks {
  std::function<void(std::string_view text)> log;  // code page 1252
  std::function<void()> process_events;
};

struct ImportOptions {
  bool replace = false;      // "Eliminar datos actuales": the source's records alone
  bool oem_to_ansi = false;  // the source's texts and memos come from code page 850 (DOS edition)
};

struct ImportOutcome {
  enum class Result {
    kImported,  // swapped in
    kNoTarget,  // no such table in the data folder: skipped
    kNoSource,  // no such table in the source folder: the target stays as it was
    kFailed,    // left as it was; `reason` in the user's words
  };
  Result result = Result::kFailed;
  uint32_t first_imported = 0;  // the record number of the first imported record
  std::string reason;
};

// Imports the table `name` of `source_folder` into the table of that name in `target_folder`
// (native folders ending in "/"), through `env`. Writes the log texts "\r\n Analizando: " + name
// + "...", "\r\n  No Existe.", "\r\n  Eliminando Información Existente....", "\r\n  Anexando
// Información....", "\r\n    No Existe Orígen....", "\r\n       Convirtiendo a Ansi....",
// "\r\n Anexo Finalizado.". A target that will not be had exclusively gets VNETDBF's box.
ImportOutcome ImportTable(std::string_view name, const std::string& source_folder, const std::string& target_folder,
                          os::Env* env, const ImportOptions& options, const ImportHooks& hooks);

// Carries out a rename block of the DOS edition's import in `source_folder`: files renamed (any
// case; a missing file, or a new name that is taken, is passed over) or fields of a table
// renamed in its header. Logs "\r\n  Renombrando Archivo..." / "\r\n  Renombrando Campos DOS..."
// (then each pair's two names written together), and "\r\n  listo.".
void RunRename(const DictionaryRename& rename, const std::string& source_folder, os::Env* env, const ImportHooks& hooks);

// The fix-ups of the DOS edition's import in the data folder, over the imported records only
// (from record `first` on). Each opens its tables shared (VNETDBF: its box when one will not
// open, and the step is passed over) and writes each record under its lock.
//   CuenxCob: a record whose "C" + CONCEPTO equals TIPO + CLAVE of a record of Concepto (the
//   first from the top that is not deleted) takes that record's MOVTO.
void ApplyReceivableMovements(const std::string& folder, os::Env* env, uint32_t first);
//   Compras: SUBTOTAL = TOTAL / 1.15, SUBTNETO = SUBTOTAL, IVA = TOTAL - SUBTOTAL.
void UpdatePurchases(const std::string& folder, os::Env* env, uint32_t first);

// Whether two native folders are one: compared as canonical paths, in any case.
bool SameFolder(const std::string& a, const std::string& b);

}  // namespace admin
