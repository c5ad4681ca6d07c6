/*
 * Builds a fresh data folder under a product home, installs every table the dictionary at
 * share/Instalar.Velko declares, and publishes both the folder and a data source over it in the
 * application settings, where the code under test looks for them. Open hands out datasets through
 * that source, and Add appends one concept record through a dataset's engine. The destructor
 * clears only the oDataSource setting, so DIR_Datos keeps pointing at this folder after the
 * fixture goes.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "admin/table_dictionary.h"
#include "funds/fondofijo.h"
#include "funds_test_support.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/env.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/vdbuse.h"

namespace funds_testing {

// One concept as stored.
struct Concept {
  // Add writes these fields; clave and descrip have no default and must be given, while the rest
  // fall back to the values shown.
  const char* clave;
  const char* descrip;
  const char* movto = "E";
  const char* status = "A";
  const char* tipo = "H";
  bool publico = false;
  bool modifica = true;
};

// The product's tables installed from the shipped dictionary in a fresh data folder (the settings'
// DIR_Datos and the data source AppData:oDataSource), as the first start installs them.
class ConceptTables {
 public:
  ConceptTables() {
    folder_ = (home_.path() / "Datos").string();
    std::filesystem::create_directories(folder_);
    admin::Dictionary dictionary;
    int bad_line = 0;
    // EXPECT_TRUE does not stop the constructor, so a failed parse is reported but the install
    // still runs with whatever the dictionary holds.
    EXPECT_TRUE(admin::ParseDictionary(ReadFile(FONDO_SOURCE_DIR "/share/Instalar.Velko"), {}, dictionary, bad_line));
    // CARGAINDICES(false) gives the index declarations without the Params entry, as the fondofijo
    // test shows. The handlers passed after the environment all do nothing.
    const admin::InstallOutcome outcome =
        admin::InstallTables(dictionary, folder_, CARGAINDICES(false), os::Env::Default(),
                             {[](std::string_view) {}, {}, [] {}});
    EXPECT_TRUE(outcome.complete());
    source_ = std::make_shared<TCdxDataSource>(folder_);
    // DIR_Datos gets a trailing slash, while folder() returns the path without one.
    AppData().AddData("DIR_Datos", xbase::Value::Text(folder_ + "/"));
    AppData().AddData("oDataSource", xbase::Value::FromObject(source_));
  }
  // The source setting is emptied so that a later test does not reach this fixture's data source
  // after it is gone.
  ~ConceptTables() { AppData().AddData("oDataSource", xbase::Value()); }
  ConceptTables(const ConceptTables&) = delete;
  ConceptTables& operator=(const ConceptTables&) = delete;

  const std::string& folder() const { return folder_; }
  const std::shared_ptr<TCdxDataSource>& source() const { return source_; }

  // The table Concepto opened shared, in the order FondoFijo.
  std::shared_ptr<TDBFDataSet> Open(const char* table = "Concepto") {
    std::shared_ptr<TDBFDataSet> dataset = VDBUSE(nullptr, table, true, source_, true);
    EXPECT_TRUE(dataset && dataset->lOpen()) << table;
    // Only Concepto is put in the FondoFijo order, whose key is Clave with the condition Tipo ==
    // "H" .AND. !Deleted(). A row added with tipo "I", or added as deleted, is therefore not
    // visible in this order. Other tables keep their default order.
    if (dataset && std::string(table) == "Concepto") dataset->OrdSetFocus(xbase::Value::Text("FondoFijo"));
    return dataset;
  }

  // Each field is put into the new record and then written with Update. With deleted set, the row
  // is marked deleted only after it is stored, so it falls under the Papelera tag (Deleted())
  // instead of FondoFijo. ASSERT_* failures return from this void method early.
  void Add(TDBFDataSet& concepts, const Concept& row, bool deleted = false) {
    kit::XDbfDataSet& engine = concepts.engine();
    ASSERT_TRUE(engine.AddNew());
    engine.FieldPut("TIPO", xbase::Value::Text(row.tipo));
    engine.FieldPut("CLAVE", xbase::Value::Text(row.clave));
    engine.FieldPut("DESCRIP", xbase::Value::Text(row.descrip));
    engine.FieldPut("MOVTO", xbase::Value::Text(row.movto));
    engine.FieldPut("STATUS", xbase::Value::Text(row.status));
    engine.FieldPut("PUBLICO", xbase::Value::Logical(row.publico));
    engine.FieldPut("MODIFICA", xbase::Value::Logical(row.modifica));
    ASSERT_TRUE(engine.Update()) << engine.last_error();
    if (deleted) {
      ASSERT_TRUE(engine.Delete());
    }
  }

 private:
  ProductHome home_;
  std::string folder_;
  std::shared_ptr<TCdxDataSource> source_;
};

}  // namespace funds_testing
