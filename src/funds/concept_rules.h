#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

class TDBFDataSet;
namespace kit {
class XDataSet;
class XDbfDataSet;
}

// BUSCACONCEPTO(cClave, oDataSet, lClave = .T.): "(" + cClave + ") " (only while lClave is not
// .F.) followed by the DESCRIP, untrimmed, of the concept that a seek of cClave on oDataSet's
// current order finds; nothing after the prefix when none is found. The key is sought whole,
// padded with blanks to the width of the CLAVE field and entering only as a value: "1" never
// finds "10", and the empty key finds nothing. A key longer than the field finds nothing. The
// seek moves oDataSet to the concept found. A fourth argument (the concept type) is accepted and
// ignored by the registered function. Raises the argument error when oDataSet is no open dataset.
xbase::Value BUSCACONCEPTO(const xbase::Value& cClave, const xbase::Value& oDataSet,
                           const xbase::Value& lClave = {});

namespace funds {

// The messages of the concept dialog's key checks.
inline constexpr char kClaveExistente[] = "Clave ya Existente.\r\nVerifique.";
inline constexpr char kClaveVacia[] = "Debe capturar la Clave.\r\nVerifique.";

// The refusal of a key change or a delete of a concept that movements use.
inline constexpr char kConceptoEnUso[] =
    "El concepto tiene movimientos registrados; no se puede eliminar ni cambiar su clave.";

// Whether movements of FondFMov (the shared table AppData:oDBFFondoFMovimientos, read through a
// clone; deleted movements do not count) use the concept key `key` (compared padded to two
// characters, as CONCEPTO stores it). When that table is not open it cannot be told: true, so
// that no history is relabelled.
bool ConceptInUse(std::string_view key);
// The same on a given dataset of FondFMov (walked from the top; its position comes back).
bool ConceptInUse(TDBFDataSet& movements, std::string_view key);

// Whether `tag` is the fund concepts' order FondoFijo (compared in upper case).
bool IsFundTag(std::string_view tag);

// The names of the two movement kinds of a concepts order: "Ingreso" and "Egreso" for the tag
// FondoFijo (compared in upper case), none for any other.
std::vector<std::string> MovementKinds(std::string_view tag);

// The kind code stored in MOVTO: the first letter of the kind chosen ("I" or "E"); no kind
// chosen counts as "Ingreso".
std::string MovementCode(std::string_view kind);
// The status code stored in STATUS for the status radio's 1-based position: "A", "B", "S"; any
// other position counts as the first.
std::string StatusCode(int position);

// Whether a concept with `key` (padded to the CLAVE width, a value and never expression text)
// other than record `own_record` (0 for a concept being added) exists in `dataset`'s table as
// stored, in the dataset's current order (FondoFijo: fund concepts not deleted). The check reads
// through a clone, so `dataset` keeps its record and any edit under way.
bool ConceptKeyTaken(TDBFDataSet& dataset, std::string_view key, uint32_t own_record);

// Why `key` cannot be stored for the record `own_record` (0 while adding), or nothing: the
// blank key gives kClaveVacia, a key another concept holds kClaveExistente.
std::optional<std::string> ConceptKeyRefusal(TDBFDataSet& dataset, std::string_view key, uint32_t own_record);

// The file lock of the concepts table, taken before a concept's key is checked for saving and
// held until the save of the dataset it was taken on is over: its Update (written or not) or its
// Cancel releases it, and so does the lock's end. Keeps any OnAfterPost and OnAfterCancel the
// dataset had and calls them after its own release.
class ConceptSaveLock {
 public:
  // Takes the file lock (under the data source's retry rule, its wait shown as every lock wait
  // is); held() tells whether it did.
  explicit ConceptSaveLock(std::shared_ptr<TDBFDataSet> dataset);
  ~ConceptSaveLock();
  ConceptSaveLock(const ConceptSaveLock&) = delete;
  ConceptSaveLock& operator=(const ConceptSaveLock&) = delete;

  bool held() const { return held_; }
  // Not held because the user gave up waiting for another station.
  bool given_up() const { return given_up_; }
  void Release();

 private:
  std::shared_ptr<TDBFDataSet> dataset_;
  kit::XDbfDataSet* engine_ = nullptr;
  std::function<void(kit::XDataSet&)> saved_after_post_, saved_after_cancel_;
  std::shared_ptr<bool> alive_;
  bool held_ = false;
  bool given_up_ = false;
};

}  // namespace funds
