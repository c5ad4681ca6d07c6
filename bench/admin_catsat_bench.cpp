// Speed of the catalogue queries on a colonias file of the size the tax authority ships (150,000
// rows): the colonias of one postal code (SQLCOLONIACARGA), and the whole postal-code look-up of
// the parameters window (the code, the state, municipality and locality names, the colonias).
// Each call reads its files anew, as the functions do.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "admin/catsat.h"
#include "bench_tables.h"
#include "helpers/vappdata.h"
#include "platform/kit/data/text_query.h"

namespace {

using xbase::Value;

constexpr int kColonias = 150'000;

const std::string& Folder() {
  static const std::string folder = [] {
    const auto path = bench::NewFolder("fondofijo-catsat-bench-");
    std::ofstream colonias(path / "catColonias.txt", std::ios::binary);
    colonias << "colonia,nombre,codpostal\r\n";
    char line[96];
    for (int i = 0; i < kColonias; ++i) {
      // About five colonias per postal code, the way the real file groups them.
      std::snprintf(line, sizeof line, "%04d,\"Colonia n\xFAmero %d, secci\xF3n %d\",%05d\r\n", i % 10000, i, i % 7,
                    i / 5);
      colonias << line;
    }
    std::ofstream postal(path / "catCodigoPostal.txt", std::ios::binary);
    postal << "clave,estado,municipio,localidad\r\n";
    for (int i = 0; i < kColonias / 5; ++i) {
      std::snprintf(line, sizeof line, "%05d,JAL,%03d,%02d\r\n", i, i % 125, i % 40);
      postal << line;
    }
    std::ofstream states(path / "catEstados.txt", std::ios::binary);
    states << "estado,nombre,pais\r\nJAL,Jalisco,MEX\r\n";
    std::ofstream towns(path / "catMunicipio.txt", std::ios::binary);
    std::ofstream places(path / "catLocalidad.txt", std::ios::binary);
    towns << "clave,descripcion,estado\r\n";
    places << "clave,descripcion,estado\r\n";
    for (int i = 0; i < 2500; ++i) {
      std::snprintf(line, sizeof line, "%03d,Municipio %d,JAL\r\n", i % 125, i);
      towns << line;
      std::snprintf(line, sizeof line, "%02d,Localidad %d,JAL\r\n", i % 40, i);
      places << line;
    }
    return path.string();
  }();
  return folder;
}

void UseFolder() {
  auto source = std::make_shared<kit::XTextDataSource>(Folder());
  AppData().AddData("oSQLQueryText", Value::FromObject(std::make_shared<kit::XTextQuery>(source)));
}

void BM_ColoniasOfAPostalCode(benchmark::State& state) {
  UseFolder();
  const Value postal = Value::Text("29999");
  size_t entries = 0;
  for (auto _ : state) {
    const Value answer = SQLCOLONIACARGA(postal, {}, {}, Value::Logical(true));
    entries = answer.array()[1].array().size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ColoniasOfAPostalCode)->Unit(benchmark::kMillisecond);

void BM_PostalCodeLookUp(benchmark::State& state) {
  UseFolder();
  const Value postal = Value::Text("29999");
  for (auto _ : state) {
    const Value codes = SQLCODPOSTALLEE(postal);
    const xbase::Array& parts = codes.array();
    benchmark::DoNotOptimize(SQLESTADOLEE(parts[0]));
    benchmark::DoNotOptimize(SQLLOCALIDADLEE(parts[2], parts[0]));
    benchmark::DoNotOptimize(SQLMUNICIPIOLEE(parts[1], parts[0]));
    benchmark::DoNotOptimize(SQLCOLONIACARGA(postal, {}, {}, Value::Logical(true)));
  }
}
BENCHMARK(BM_PostalCodeLookUp)->Unit(benchmark::kMillisecond);

}  // namespace
