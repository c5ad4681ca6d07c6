/*
 * Checks VRENFIELD on a three-field DBF that SetUp creates. A rename matches whole field names
 * only, ignoring spaces and case. Names the table lacks are skipped, and so is a new name already
 * in use. From an expression it works through the full registry only. Results are read back by a
 * Python dbf reader, which prints the names in lower case.
 */
#include "screen/data/vrenfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/table_test_support.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "screen/data/dataset_filters.h"
#include "support/temp_folder.h"

namespace {

class VRenFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<dbf::FieldSpec> fields = {
        {"CAJA", dbf::FieldType::kCharacter, 4, 0},
        {"CAJAS", dbf::FieldType::kNumeric, 3, 0},
        {"NOMBRE", dbf::FieldType::kCharacter, 10, 0},
    };
    ASSERT_TRUE(dbf::Table::Create(os::Env::Default(), path_, fields).ok());
  }

  // The field names as an independent reader sees them.
  std::string FieldNames() {
    int exit_code = 0;
    std::string output = dbf_testing::RunPython(
        folder_.path().string(), "import dbf\nt = dbf.Table('" + path_ + "')\nprint(' '.join(t.field_names))\n",
        exit_code);
    EXPECT_EQ(exit_code, 0) << output;
    return output;
  }

  testing_support::TempFolder folder_;
  // path_ is initialized from folder_, so folder_ must stay declared above it.
  std::string path_ = folder_.File("cajas.dbf");
};

TEST_F(VRenFieldTest, RenamesWholeNamesOnly) {
  // " caja " matches CAJA but not CAJAS, NOEXISTE is absent, and NOMBRE cannot take CAJAS because
  // that name is in use, so only the first pair changes the table.
  VRENFIELD(folder_.File("cajas"), {{" caja ", "cuenta"}, {"NOEXISTE", "OTRO"}, {"NOMBRE", "CAJAS"}});
  EXPECT_EQ(FieldNames(), "cuenta cajas nombre\n");
}

TEST_F(VRenFieldTest, IsAFullOnlyFunction) {
  RegisterDataSetFunctions();
  xbase::EvaluateText("VRENFIELD('" + path_ + "', {{'NOMBRE', 'TITULAR'}})", {&xbase::FullRegistry(), nullptr});
  EXPECT_EQ(FieldNames(), "caja cajas titular\n");
  // The safe registry does not carry VRENFIELD, so the same text that worked through the full
  // registry throws here.
  EXPECT_THROW(xbase::EvaluateText("VRENFIELD('" + path_ + "', {{'CAJA', 'X'}})", {&xbase::SafeRegistry(), nullptr}),
               xbase::Error);
  // A table that is not there is left alone.
  VRENFIELD(folder_.File("falta.dbf"), {{"CAJA", "X"}});
}

}  // namespace
