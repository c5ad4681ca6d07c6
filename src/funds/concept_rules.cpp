/*
 * Keeps the rules for concept keys of the fund tables. BUSCACONCEPTO builds the label "(key)
 * DESCRIP" from a seek of the whole padded key, and StoredKey gives that padding to every seek
 * here. ConceptKeyRefusal turns a blank key, or one another record holds, into the dialog's
 * message, reading through a clone so the edited dataset keeps its place. ConceptSaveLock holds
 * the table's file lock from the key check to the end of the save, by taking over OnAfterPost and
 * OnAfterCancel and chaining to the handlers it replaced. ConceptInUse scans the movements for a
 * two-character CONCEPTO match and answers true when the table cannot be read.
 */
#include "funds/concept_rules.h"

#include <algorithm>
#include <cctype>

#include "helpers/vappdata.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/error.h"
#include "screen/data/tdbfdataset.h"

namespace {

using xbase::Value;

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The key as the CLAVE field stores it (blank padded), or nothing when it cannot be stored.
std::optional<std::string> StoredKey(kit::XDataSet& engine, std::string_view key) {
  // Width 2 is used when the table has no CLAVE field; the field name is compared in upper case.
  uint32_t width = 2;
  for (const kit::FieldInfo& field : engine.Struct()) {
    if (UpperCase(field.name) == "CLAVE") width = field.len;
  }
  // Trailing blanks are trimmed, then the key is padded back to the width. With width 2, "7  "
  // becomes "7 ", while "123" gives nothing, so an over-long key finds nothing rather than a
  // truncated match. An all-blank key becomes two blanks.
  const size_t last = key.find_last_not_of(' ');
  std::string stored(last == std::string_view::npos ? std::string_view() : key.substr(0, last + 1));
  if (stored.size() > width) return std::nullopt;
  stored.resize(width, ' ');
  return stored;
}

// Seeks the whole key; true when a record was found (the dataset stands on it).
bool SeekWholeKey(TDataSet& dataset, std::string_view key) {
  kit::XDataSet* engine = dataset.data_set();
  if (engine == nullptr) return false;
  const std::optional<std::string> stored = StoredKey(*engine, key);
  if (!stored) return false;
  if (auto* table = dynamic_cast<TDBFDataSet*>(&dataset)) return table->Seek(Value::Text(*stored), false);
  return engine->Seek(Value::Text(*stored), false);
}

}  // namespace

Value BUSCACONCEPTO(const Value& cClave, const Value& oDataSet, const Value& lClave) {
  auto* dataset = oDataSet.is_object() ? dynamic_cast<TDataSet*>(&oDataSet.object()) : nullptr;
  if (dataset == nullptr || dataset->data_set() == nullptr || !(cClave.is_text() || cClave.is_nil())) {
    xbase::Raise(xbase::ErrorCode::kArgument, "Argumento no v\xE1lido", "BUSCACONCEPTO", {cClave, oDataSet});
  }
  const std::string key = cClave.is_text() ? cClave.text() : std::string();
  // Only a logical .F. drops the prefix; the default nil keeps it. For key "07" and DESCRIP
  // "Caja", the answer is "(07) Caja"; when nothing is found it is "(07) ".
  std::string answer = lClave.is_logical() && !lClave.logical() ? std::string() : "(" + key + ") ";
  if (SeekWholeKey(*dataset, key)) {
    const Value description = dataset->data_set()->FieldGet("DESCRIP");
    if (description.is_text()) answer += description.text();
  }
  return Value::Text(answer);
}

namespace funds {

bool IsFundTag(std::string_view tag) { return UpperCase(tag) == "FONDOFIJO"; }

std::vector<std::string> MovementKinds(std::string_view tag) {
  if (IsFundTag(tag)) return {"Ingreso", "Egreso"};
  return {};
}

std::string MovementCode(std::string_view kind) { return kind.empty() ? "I" : std::string(1, kind.front()); }

std::string StatusCode(int position) {
  static const char* const kCodes[] = {"A", "B", "S"};
  return position >= 1 && position <= 3 ? kCodes[position - 1] : "A";
}

bool ConceptKeyTaken(TDBFDataSet& dataset, std::string_view key, uint32_t own_record) {
  // The clone is sought and walked, so the caller's record and any edit under way stay as they
  // were.
  std::shared_ptr<TDBFDataSet> reader = dataset.Clone();
  if (!reader || !reader->lOpen()) return false;
  kit::XDataSet& engine = reader->engine();
  const std::optional<std::string> stored = StoredKey(engine, key);
  if (!stored || !reader->Seek(Value::Text(*stored), false)) return false;
  // Another concept may share the key only through damage; any that is not this one counts.
  for (; !engine.Eof(); engine.Skip(1)) {
    const Value found = engine.FieldGet("CLAVE");
    // The walk ends at the first record whose CLAVE differs. A match on own_record itself is
    // skipped, so saving a concept under its unchanged key is not refused.
    if (!found.is_text() || found.text() != *stored) break;
    if (engine.RecNo() != own_record) return true;
  }
  return false;
}

std::optional<std::string> ConceptKeyRefusal(TDBFDataSet& dataset, std::string_view key, uint32_t own_record) {
  // An empty or all-blank key is refused before the table is read.
  if (key.find_first_not_of(' ') == std::string_view::npos) return std::string(kClaveVacia);
  if (ConceptKeyTaken(dataset, key, own_record)) return std::string(kClaveExistente);
  return std::nullopt;
}

ConceptSaveLock::ConceptSaveLock(std::shared_ptr<TDBFDataSet> dataset)
    : dataset_(std::move(dataset)), alive_(std::make_shared<bool>(true)) {
  if (!dataset_ || !dataset_->lOpen()) return;
  held_ = dataset_->FilLock();
  // When the lock is not taken, no handler is installed; the only thing recorded is whether the
  // user gave up waiting.
  if (!held_) {
    given_up_ = dataset_->engine().last_given_up();
    return;
  }
  engine_ = &dataset_->engine();
  saved_after_post_ = engine_->OnAfterPost;
  saved_after_cancel_ = engine_->OnAfterCancel;
  // The hooks hold only a weak reference to alive_. Once this lock is destroyed they return
  // without touching `this`.
  std::weak_ptr<bool> alive = alive_;
  auto release_then = [this, alive](std::function<void(kit::XDataSet&)> ConceptSaveLock::*saved) {
    return [this, alive, saved](kit::XDataSet& engine) {
      if (alive.expired()) return;
      ConceptSaveLock* self = this;
      // The saved handler is copied out first, because Release moves it back into the engine and
      // so overwrites the very function that is running.
      std::function<void(kit::XDataSet&)> next = self->*saved;
      // Release replaces this very function: nothing captured is touched after it.
      self->Release();
      if (next) next(engine);
    };
  };
  engine_->OnAfterPost = release_then(&ConceptSaveLock::saved_after_post_);
  engine_->OnAfterCancel = release_then(&ConceptSaveLock::saved_after_cancel_);
}

ConceptSaveLock::~ConceptSaveLock() { Release(); }

void ConceptSaveLock::Release() {
  // Clearing held_ first makes Release run only once: the destructor does nothing after a hook has
  // already released.
  if (!held_) return;
  held_ = false;
  // The engine is the dataset's while it stays open; a closed dataset has dropped its locks.
  if (dataset_->lOpen() && &dataset_->engine() == engine_) {
    engine_->OnAfterPost = std::move(saved_after_post_);
    engine_->OnAfterCancel = std::move(saved_after_cancel_);
    (void)engine_->Unlock();
  }
}

bool ConceptInUse(TDBFDataSet& movements, std::string_view key) {
  if (!movements.lOpen()) return true;
  // The key is cut or padded to two characters: "A" becomes "A " and "ABC" becomes "AB". Each
  // CONCEPTO read below gets the same treatment.
  std::string wanted(key.substr(0, std::min<size_t>(key.size(), 2)));
  wanted.resize(2, ' ');
  kit::XDbfDataSet& engine = movements.engine();
  (void)movements.SaveState(/*lStopUpdateLinked=*/true);
  bool used = false;
  engine.GoTop();
  while (!engine.Eof() && !used) {
    const Value stored = engine.FieldGet("CONCEPTO");
    std::string text = stored.is_text() ? stored.text() : std::string();
    text.resize(2, ' ');
    used = text == wanted;
    (void)engine.Skip(1);
  }
  (void)movements.RestoreState();
  return used;
}

bool ConceptInUse(std::string_view key) {
  const Value shared = OptionalSetting("oDBFFondoFMovimientos");
  // Every case where the table cannot be read answers true, so the caller refuses the key change
  // or the delete.
  if (!shared.is_object()) return true;
  auto table = std::dynamic_pointer_cast<TDBFDataSet>(shared.object_ref());
  if (!table || !table->lOpen()) return true;
  std::shared_ptr<TDBFDataSet> reader = table->Clone();
  if (!reader || !reader->lOpen()) return true;
  // Filter and scope are cleared on the clone only, so the scan covers the whole table while the
  // shared dataset keeps its view.
  reader->ClearFilter(false, false);
  (void)reader->ClearScope(false);
  return ConceptInUse(*reader, key);
}

}  // namespace funds
