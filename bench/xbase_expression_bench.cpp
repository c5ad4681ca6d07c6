// Evaluation speed of compiled expressions over record buffers, the work of building an index
// or running a filter. A tiny WorkAreas reads fields straight from a DBF-like record buffer.
// The counter "allocations" is the number of heap allocations per evaluation after warm-up;
// the common case makes none (building arrays makes them, and releasing them makes none).

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/names.h"

namespace {

size_t allocation_count = 0;

}  // namespace

void* operator new(size_t size) {
  ++allocation_count;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace {

// Records of a table with the delete flag in byte 0 and fields at fixed offsets:
// Fecha D(8) at 1, Caja C(4) at 9, Almacen C(3) at 13, Tipo C(1) at 16, Concepto C(30) at 17.
struct FieldLayout {
  const char* name;
  char type;
  size_t offset;
  size_t length;
};

constexpr FieldLayout kFields[] = {
    {"Fecha", 'D', 1, 8}, {"Caja", 'C', 9, 4}, {"Almacen", 'C', 13, 3}, {"Tipo", 'C', 16, 1}, {"Concepto", 'C', 17, 30},
};
constexpr size_t kRecordSize = 47;

class BufferAreas : public xbase::WorkAreas {
 public:
  explicit BufferAreas(size_t records) : buffer_(records * kRecordSize, ' ') {
    const char* concepts[] = {"PAPELERIA Y UTILES", "CAFETERIA", "TAXIS Y CAFE", "MENSAJERIA"};
    for (size_t i = 0; i < records; ++i) {
      char* record = &buffer_[i * kRecordSize];
      record[0] = i % 10 == 0 ? '*' : ' ';
      const std::string date = "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15";
      std::memcpy(record + 1, date.data(), 8);
      std::memcpy(record + 9, i % 2 ? "C001" : "C002", 4);
      std::memcpy(record + 13, "A01", 3);
      record[16] = i % 3 ? 'H' : 'D';
      const char* concept_text = concepts[i % 4];
      std::memcpy(record + 17, concept_text, std::strlen(concept_text));
    }
  }

  size_t record_count() const { return buffer_.size() / kRecordSize; }
  void Go(size_t record) { current_ = &buffer_[record * kRecordSize]; }
  bool deleted() const { return current_[0] == '*'; }

  bool FindField(std::string_view alias, std::string_view name, xbase::FieldRef& field) override {
    if (!alias.empty()) return false;
    for (size_t i = 0; i < std::size(kFields); ++i) {
      if (xbase::NameEqual()(kFields[i].name, name)) {
        field = xbase::FieldRef{0, static_cast<int>(i)};
        return true;
      }
    }
    return false;
  }

  void ReadField(const xbase::FieldRef& ref, xbase::Value& out) override {
    const FieldLayout& field = kFields[ref.field];
    std::string_view bytes(current_ + field.offset, field.length);
    if (field.type == 'D') {
      out.SetDate(xbase::KeyToDate(bytes));
    } else {
      out.SetText(bytes);
    }
  }

  int SelectArea(std::string_view) override { return 0; }
  void RestoreArea(int) override {}

 private:
  std::string buffer_;
  const char* current_ = nullptr;
};

BufferAreas& Areas() {
  static BufferAreas areas(1000);
  static const bool registered = [] {
    xbase::RegisterFunction("Deleted", 0, xbase::Safety::kSafe,
                            [](xbase::Call& call) { call.result().SetLogical(Areas().deleted()); });
    return true;
  }();
  (void)registered;
  return areas;
}

void Evaluate(benchmark::State& state, const char* text) {
  BufferAreas& areas = Areas();
  const xbase::Expression expression =
      xbase::Expression::Compile(text, xbase::CompileOptions{&xbase::SafeRegistry(), &areas});
  const xbase::EvalContext context;
  xbase::Value out;
  for (size_t i = 0; i < areas.record_count(); ++i) {  // warm-up: buffers reach their size
    areas.Go(i);
    expression.Evaluate(context, out);
  }
  size_t record = 0, evaluations = 0;
  const size_t allocations_before = allocation_count;
  for (auto _ : state) {
    areas.Go(record);
    expression.Evaluate(context, out);
    benchmark::DoNotOptimize(out);
    if (++record == areas.record_count()) record = 0;
    ++evaluations;
  }
  state.counters["allocations"] = double(allocation_count - allocations_before) / double(evaluations);
}

void BM_IndexKey(benchmark::State& state) { Evaluate(state, "DtoS(Fecha)+Caja+Almacen"); }
void BM_TagCondition(benchmark::State& state) { Evaluate(state, "Tipo == \"H\" .AND. !Deleted()"); }
void BM_ContainsFilter(benchmark::State& state) { Evaluate(state, "\"CAFE\" $ Upper(Concepto) .AND. Caja = \"C00\""); }

BENCHMARK(BM_IndexKey);
BENCHMARK(BM_TagCondition);
// Builds nested arrays and a hash per record and releases those of the record before.
void BM_NestedArrays(benchmark::State& state) {
  Evaluate(state, "{Caja, {Fecha, {Tipo, Concepto}}, HB_Hash(\"k\", {Almacen, {}})}");
}

BENCHMARK(BM_ContainsFilter);
BENCHMARK(BM_NestedArrays);

}  // namespace
