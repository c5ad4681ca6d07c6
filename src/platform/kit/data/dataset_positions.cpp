// XDbfDataSet: key counts and positions, with the filtered count and ranks kept between calls.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/cdx_tag.h"
#include "platform/dbf/table.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/env.h"

namespace kit {
namespace {

// Every kKeyRankStep-th entry of the order keeps its place: a position is never more than this
// many entries away from a kept one.
constexpr uint64_t kKeyRankStep = 256;

// The file system's clock tick where a file's time of last change shows it keeps parts of a
// second: Linux stamps files from a clock that ticks every 1 to 10 ms.
constexpr int64_t kFineFileClockTickNs = 20'000'000;
// Where the time is a whole second, the file system may keep no more: FAT keeps two seconds, some
// network shares one. Taken as the coarsest.
constexpr int64_t kCoarseFileClockTickNs = 2'000'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;
// The records read at a time when a count reads them in record order.
constexpr size_t kRecordBlockBytes = size_t{1} << 20;
// A read goes on past records the order does not hold while they are fewer bytes than this: a
// read call costs about as much as copying that many bytes more.
constexpr size_t kReadGapBytes = size_t{16} << 10;

// Functions whose answer depends on their arguments alone (and on settings that do not change
// under a list): a filter calling only these over the record's fields gives the same answer
// for as long as the record stays as it is.
constexpr std::string_view kRecordOnlyFunctions[] = {
    "ABS",    "ALLTRIM", "ASC",    "AT",      "BETWEEN", "CDOW",     "CHR",     "CMONTH", "CTOD",  "DAY",
    "DELETED", "DOW",    "DTOC",   "DTOS",    "EMPTY",   "HB_TTOS",  "IF",      "IIF",    "INLIST", "INT",
    "ISALPHA", "ISDIGIT", "ISLOWER", "ISUPPER", "LEFT",   "LEN",      "LIKE",    "LOWER",  "LTRIM", "MAX",
    "MIN",    "MOD",     "MONTH",  "OCCURS",  "PADC",    "PADL",     "PADR",    "PROPER", "RAT",   "RECNO",
    "REPLICATE", "RIGHT", "ROUND", "RTRIM",   "SPACE",   "STOD",     "STR",     "STRTRAN", "STRZERO", "STUFF",
    "SUBSTR", "TRANSFORM", "TRIM", "UPPER",   "VAL",     "YEAR",     "NOT",     "EVAL"};

std::string FilterNameUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool IsFilterNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsFilterNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

bool XDbfDataSet::FilterReadsRecordOnly() {
  const std::string& text = filter_.text();
  const std::string alias = FilterNameUpper(alias_);
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      const size_t end = text.find(c, i + 1);
      if (end == std::string::npos) return false;
      i = end + 1;
      continue;
    }
    // A text in brackets or a subscript, a code block, a macro, an assignment: not judged here.
    if (c == '[' || c == '{' || c == '&' || c == ':') return false;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < text.size() && (IsFilterNamePart(text[i]) || text[i] == '.')) ++i;
      continue;
    }
    if (!IsFilterNameStart(c)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsFilterNamePart(text[end])) ++end;
    const std::string name = FilterNameUpper(std::string_view(text).substr(i, end - i));
    // .AND., .T. and their kind.
    const bool dotted = i > 0 && text[i - 1] == '.' && end < text.size() && text[end] == '.';
    size_t next = end;
    while (next < text.size() && text[next] == ' ') ++next;
    i = end;
    if (dotted) continue;
    if (next < text.size() && text[next] == '(') {
      if (std::find(std::begin(kRecordOnlyFunctions), std::end(kRecordOnlyFunctions), name) == std::end(kRecordOnlyFunctions)) return false;
      continue;
    }
    if (text.compare(next, 2, "->") == 0) {
      // Only this table's own alias: another work area changes on its own.
      if (name != alias && name != "FIELD") return false;
      i = next + 2;
      continue;
    }
    if (table_->table().FieldIndex(name) < 0) return false;
  }
  return true;
}

bool XDbfDataSet::PositionStamp(std::vector<uint64_t>& stamp) {
  stamp.clear();
  if (!filter_.empty() && !FilterReadsRecordOnly()) return false;
  dbf::Table& table = table_->table();
  uint32_t count = 0;
  if (!table.RecordCount(count).ok()) return false;
  stamp.push_back(table.changes());
  stamp.push_back(count);
  std::vector<dbf::CdxIndex*> indexes;
  if (table_->index() != nullptr) indexes.push_back(table_->index());
  for (ExtraIndex& extra : extra_indexes_) indexes.push_back(extra.index.get());
  // Another station's change is seen through an index's counters; without one it is not.
  if (table.shared() && indexes.empty()) return false;
  if (table.shared()) {
    // Another engine moves none of our counters when it writes a field no key holds, deletes a
    // record under a tag without a condition or rewrites a memo where it stands; it does change
    // the table's header date or its files. The stamps are only as fine as the file system's
    // clock: a change within one tick of the last keeps them, so what is learnt within a tick of
    // the last change is not kept.
    const dbf::TableHeader& header = table.header();
    stamp.push_back(uint64_t(header.update_year) * 10000 + uint64_t(header.update_month) * 100 + uint64_t(header.update_day));
    std::vector<std::string> files = {table.path()};
    if (header.HasMemoFields()) files.push_back(dbf::Table::MemoPathFor(table.path()));
    int64_t last_change_ns = 0;
    int64_t tick_ns = kFineFileClockTickNs;
    for (const std::string& file : files) {
      os::FileStamp file_stamp;
      if (!env_->GetFileStamp(file, file_stamp).ok()) return false;
      stamp.push_back(file_stamp.size);
      stamp.push_back(uint64_t(file_stamp.modified_ns));
      stamp.push_back(uint64_t(file_stamp.status_changed_ns));
      last_change_ns = std::max({last_change_ns, file_stamp.modified_ns, file_stamp.status_changed_ns});
      if (file_stamp.modified_ns % kNsPerSecond == 0) tick_ns = kCoarseFileClockTickNs;
    }
    const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    // A change stamped ahead of this clock (another machine's) is as recent as it gets.
    if (now_ns - last_change_ns < tick_ns) return false;
  }
  for (dbf::CdxIndex* index : indexes) {
    uint64_t index_stamp = 0;
    if (!index->ChangeStamp(index_stamp).ok()) return false;
    stamp.push_back(index_stamp);
  }
  return true;
}

const XDbfDataSet::KeyRanks* XDbfDataSet::CurrentRanks() {
  if (!ranks_.valid) return nullptr;
  const dbf::CdxTag* tag = CurrentTag();
  std::vector<uint64_t> stamp;
  const bool same = ranks_.tag == tag && ranks_.hide_deleted == hide_deleted_ && ranks_.filter == (filter_.empty() ? std::string() : filter_.text()) &&
                    (tag == nullptr || (ranks_.top == tag->scope_top() && ranks_.bottom == tag->scope_bottom())) &&
                    PositionStamp(stamp) && stamp == ranks_.stamp;
  if (!same) {
    ranks_ = {};
    return nullptr;
  }
  return &ranks_;
}

const XDbfDataSet::KeyRanks& XDbfDataSet::LearnRanks() {
  ranks_ = {};
  // Read before the count: a change made meanwhile makes the stamp differ at the next look.
  std::vector<uint64_t> stamp;
  const bool keep = PositionStamp(stamp);
  ranks_.stamp = std::move(stamp);
  dbf::Table& table = table_->table();
  uint32_t record_count = 0;
  if (!table.RecordCount(record_count).ok()) return ranks_;

  // The order's records: the tag's entries within its scope, read from the tag alone, or every
  // record in natural order.
  std::vector<uint32_t> order;
  if (dbf::CdxTag* tag = CurrentTag()) {
    dbf::Status walked;
    tag->BeginWalk();
    for (walked = tag->GoTop(); walked.ok() && !tag->eof(); walked = tag->Skip(1)) order.push_back(tag->record_number());
    tag->EndWalk();
    // The tag moved under the cursor: the cursor goes off the records, and the next move brings
    // it back to the current record.
    cursor_->GoTo(0);
    if (!walked.ok()) return ranks_;
  } else {
    order.resize(record_count);
    std::iota(order.begin(), order.end(), uint32_t{1});
  }

  // The records are read in record order, many at a time, and judged as navigation judges them.
  // Each record of the span the order covers: held when the order holds it, shown when it is
  // visible too.
  enum : uint8_t { kOutside = 0, kHeld = 1, kShown = 2 };
  bool whole = true;
  std::vector<uint8_t> marks;
  uint32_t first = 0;
  if (!order.empty()) {
    const auto [low, high] = std::minmax_element(order.begin(), order.end());
    first = *low;
    const uint32_t last = *high;
    if (first == 0) return ranks_;
    marks.assign(size_t(last - first) + 1, kOutside);
    for (const uint32_t record : order) marks[record - first] = kHeld;
    const size_t length = std::max<size_t>(table.header().record_length, 1);
    const size_t per_block = std::max<size_t>(1, kRecordBlockBytes / length);
    const size_t gap = kReadGapBytes / length;
    std::string block;
    for (size_t from = 0; from < marks.size() && whole;) {
      // From the next held record to the last held one that the same read reaches.
      size_t end = from + 1;
      for (size_t next = end; next < marks.size() && next - from < per_block && next - end <= gap; ++next) {
        if (marks[next] == kHeld) end = next + 1;
      }
      if (!table.ReadRecords(uint32_t(first + from), uint32_t(end - from), block).ok()) {
        whole = false;
        break;
      }
      for (size_t at = from; at < end; ++at) {
        if (marks[at] == kHeld && VisibleRecord(std::string_view(block).substr((at - from) * length, length), uint32_t(first + at)))
          marks[at] = kShown;
      }
      for (from = end; from < marks.size() && marks[from] != kHeld;) ++from;
    }
  }
  for (size_t entry = 0; entry < order.size(); ++entry) {
    const uint32_t record = order[entry];
    if (entry % kKeyRankStep == 0) {
      ranks_.rank_of.emplace(record, ranks_.ranks.size());
      ranks_.ranks.push_back({record, ranks_.count});
    }
    if (marks[record - first] == kShown) ++ranks_.count;
  }
  // A count that ended in an error counted part of the order only: it is not kept.
  if (keep && whole) {
    const dbf::CdxTag* tag = CurrentTag();
    ranks_.valid = true;
    ranks_.tag = tag;
    ranks_.hide_deleted = hide_deleted_;
    ranks_.filter = filter_.empty() ? std::string() : filter_.text();
    if (tag != nullptr) {
      ranks_.top = tag->scope_top();
      ranks_.bottom = tag->scope_bottom();
    }
  }
  return ranks_;
}

uint64_t XDbfDataSet::KeyCount() {
  dbf::CdxTag* tag = CurrentTag();
  if (!Filtering()) {
    if (tag == nullptr) return RecCount();
    uint64_t count = 0;
    if (!tag->KeyCount(count).ok()) return 0;
    return count;
  }
  // The filter and the deleted switch are judged record by record, as navigation does. The
  // cursor is left elsewhere; the next move brings it back to the current record.
  if (const KeyRanks* ranks = CurrentRanks()) return ranks->count;
  return LearnRanks().count;
}

uint64_t XDbfDataSet::KeyNo() {
  dbf::CdxTag* tag = CurrentTag();
  if (!Filtering() && tag == nullptr) return eof_ ? 0 : record_number_;
  if (!Resync()) return 0;
  if (!Filtering()) {
    uint64_t number = 0;
    if (!tag->KeyNumber(number).ok()) return 0;
    return number;
  }
  if (!Visible()) return 0;
  const KeyRanks* ranks = CurrentRanks();
  std::vector<uint64_t> stamp;
  // Learnt when it can be kept: otherwise the walk back alone answers.
  if (ranks == nullptr && PositionStamp(stamp)) {
    LearnRanks();
    ranks = ranks_.valid ? &ranks_ : nullptr;
    if (!Resync() || !Visible()) return 0;
  }
  // Back from the current record to the nearest kept place (or the first entry).
  Walk walk(*this);
  uint64_t number = 0;
  for (; cursor_->Valid(); cursor_->Previous()) {
    if (Visible()) ++number;
    if (ranks == nullptr) continue;
    if (auto found = ranks->rank_of.find(cursor_->record_number()); found != ranks->rank_of.end())
      return ranks->ranks[found->second].visible_before + number;
  }
  return number;
}

bool XDbfDataSet::KeyGoto(uint64_t key_number) {
  Notice notice(*this, NavigateOp::kKeyPosition);
  notice.SetParams(xbase::Value::Integer(int64_t(key_number)));
  auto no_place = [&] {
    notice.Withdraw();
    return Fail("No key number " + std::to_string(key_number) + " in " + alias_);
  };
  if (key_number == 0) return no_place();
  dbf::CdxTag* tag = CurrentTag();
  if (!Filtering() && tag == nullptr) {
    if (key_number > RecCount()) return no_place();
    GoTo(uint32_t(key_number));
    return true;
  }
  if (!Filtering()) {
    if (!tag->GoToKeyNumber(key_number).ok() || tag->eof()) return no_place();
    StandOn(tag->record_number());
    bof_ = false;
    return true;
  }
  // From the last kept place before the wanted one; without kept places, from the first entry.
  const KeyRanks::Rank* start = nullptr;
  if (const KeyRanks* ranks = CurrentRanks()) {
    if (key_number > ranks->count) return no_place();
    auto after = std::partition_point(ranks->ranks.begin(), ranks->ranks.end(),
                                      [&](const KeyRanks::Rank& rank) { return rank.visible_before < key_number; });
    if (after != ranks->ranks.begin()) start = &*(after - 1);
  }
  Walk walk(*this);
  uint64_t place = 0;
  bool placed = false;
  if (start != nullptr) {
    cursor_->GoTo(start->record);
    placed = cursor_->Valid();
    place = start->visible_before;
  }
  if (!placed) {
    cursor_->First();
    place = 0;
  }
  for (; cursor_->Valid(); cursor_->Next()) {
    if (Visible() && ++place == key_number) break;
  }
  if (!cursor_->Valid()) return no_place();
  Settle();
  bof_ = false;
  return true;
}

}  // namespace kit
