#include "platform/dbf/key_extractor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/expression_key.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/record_condition.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_test_support.h"
#include "platform/dbf/table_work_areas.h"
#include "platform/dbf/work_area.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/registry.h"
#include "support/temp_folder.h"

namespace dbf {
namespace {

// Records written through the table and read back, with the forms the evaluator has to get
// right: Spanish small letters, empty and damaged dates, negative and blank amounts, deleted rows.
struct Row {
  const char* flag;
  const char* fecha;   // the stored bytes
  const char* caja;
  const char* nombre;  // code page 1252
  const char* monto;   // the stored bytes
  const char* activo;
};

const Row kSampleRows[] = {
    {" ", "20240115", "01", "caja chica", "     1234.50", "T"},
    {"*", "20231231", "02", "ni\xF1o pe\xF1""a", "    -1234.56", "F"},
    {" ", "        ", "A1", "\xE1rbol", "       -0.01", " "},
    {" ", "20240229", "", "\xDC" "ber \xE9xito", "           0", "T"},
    {"*", "19991231", "zz", "", "            ", "?"},
    {" ", "2024AB01", "01", "fecha mala", "       10.00", "T"},
    {" ", "20230229", "01", "no existe", "       10.00", "T"},
    {" ", "20240301", "01", "monto malo", "     12x4.00", "T"},
    {" ", "00010101", "99", "primer d\xED" "a", "999999999.99", "F"},
};

class KeyExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Deleted() and RecNo() are the record functions: registered as any table layer user does.
    RegisterRecordFunctions();
    path_ = folder_.File("movs.dbf");
    const std::vector<FieldSpec> fields = {{"FECHA", FieldType::kDate, 8, 0},    {"CAJA", FieldType::kCharacter, 2, 0},
                                           {"NOMBRE", FieldType::kCharacter, 12, 0}, {"MONTO", FieldType::kNumeric, 12, 2},
                                           {"ACTIVO", FieldType::kLogical, 1, 0}};
    ASSERT_TRUE(Table::Create(os::Env::Default(), path_, fields).ok());
    table_ = dbf_testing::OpenTable(path_, OpenMode::kExclusive);
    const auto& f = table_->fields();
    for (const Row& row : kSampleRows) {
      std::string record = BlankRecord(table_->header());
      record[0] = row.flag[0];
      PutFieldBytes(f[0], record, row.fecha);
      PutFieldBytes(f[1], record, row.caja);
      PutFieldBytes(f[2], record, row.nombre);
      PutFieldBytes(f[3], record, row.monto);
      PutFieldBytes(f[4], record, row.activo);
      uint32_t number = 0;
      ASSERT_TRUE(table_->AppendRecord(record, number).ok());
    }
  }

  // What the evaluator alone makes of the record: the error, or `included` and the key bytes.
  struct Outcome {
    bool ok = true;
    bool included = true;
    std::string key;
  };
  Outcome Evaluated(const std::string& key_text, const std::string& for_text, KeyType type, size_t length,
                    std::string_view record) {
    RecordView view(table_->fields(), table_.get(), "MOVS");
    const xbase::CompileOptions options{&xbase::SafeRegistry(), &view};
    view.set_record(record, 1);
    Outcome outcome;
    try {
      xbase::Value value;
      if (!for_text.empty()) {
        xbase::Expression::Compile(for_text, options).Evaluate({}, value);
        outcome.included = value.logical();
        if (!outcome.included) return outcome;
      }
      xbase::Expression::Compile(key_text, options).Evaluate({}, value);
      switch (type) {
        case KeyType::kCharacter: outcome.key = CharacterKey(value.text(), length); break;
        case KeyType::kNumeric: outcome.key = NumericKey(value.number()); break;
        case KeyType::kDate: outcome.key = DateKey(value.date().julian); break;
        case KeyType::kLogical: outcome.key = LogicalKey(value.logical()); break;
      }
    } catch (const xbase::Error&) {
      outcome.ok = false;
    }
    return outcome;
  }

  testing_support::TempFolder folder_;
  std::string path_;
  std::unique_ptr<Table> table_;
};

TEST_F(KeyExtractorTest, CompiledKeysAreTheEvaluatorsByteForByte) {
  struct Case {
    const char* key;
    const char* condition;
    bool compiled;  // the key takes the direct path
  };
  const Case kCases[] = {
      {"Caja", "", true},
      {"Fecha", "", true},
      {"Monto", "", true},
      {"Activo", "", true},
      {"DtoS(Fecha)+Caja", "!Deleted()", true},
      {"DtoS(Fecha)+Caja+Upper(Nombre)", ".NOT. Deleted()", true},
      {"Upper(Left(Nombre, 4))+Caja", "Deleted()", true},
      {"Left(Nombre, 0)+Caja", "", true},
      {"Left(Nombre, 40)", "", true},
      {"Str(Monto)", "", true},
      {"Str(Monto, 10)", "", true},
      {"Str(Monto, 8, 3)", "", true},
      {"Str(Monto, 300)+Caja", "", true},
      {"Caja+'-'+upper(nombre)", "", true},
      {"DtoS(Fecha)+'/'+Caja+Nombre", "!Deleted()", true},
      {"movs->Caja+FIELD->Nombre", "!Deleted()", true},
      {"dtos(FECHA)", "!Deleted() .AND. Monto > 0", true},
      {"Trim(Nombre)+Caja", "", true},
      {"Right(Nombre, 3)+Caja", "", true},
      {"LTrim(Nombre)+Caja", "", false},
      {"Caja-Nombre", "", false},
      {"Str(Monto*2, 12, 2)", "", false},
      {"DtoS(Fecha+1)", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + " FOR " + c.condition);
    std::unique_ptr<KeySource> source;
    ASSERT_TRUE(NewExpressionKeySource(c.key, c.condition, table_->fields(), table_.get(), "MOVS", source).ok());
    EXPECT_EQ(CompileKeyExtractor(c.key, table_->fields(), "MOVS", source->type(), source->length()) != nullptr,
              c.compiled);
    for (uint32_t number = 1; number <= std::size(kSampleRows); ++number) {
      SCOPED_TRACE("record " + std::to_string(number));
      std::string record;
      ASSERT_TRUE(table_->ReadRecord(number, record).ok());
      const Outcome expected = Evaluated(c.key, c.condition, source->type(), source->length(), record);
      std::string key;
      bool included = false;
      const Status status = source->EvaluateRecord(number, record, key, included);
      ASSERT_EQ(status.ok(), expected.ok) << status.ToString();
      if (!expected.ok) continue;
      ASSERT_EQ(included, expected.included);
      if (included) {
        EXPECT_EQ(key, expected.key);
      }
      // From the bytes alone, as a build on several threads asks: the same, or left to the above.
      std::string bytes_key;
      bool bytes_included = false;
      if (source->EvaluateBytes(record, bytes_key, bytes_included)) {
        EXPECT_TRUE(c.compiled);
        EXPECT_EQ(bytes_included, expected.included);
        if (bytes_included) {
          EXPECT_EQ(bytes_key, expected.key);
        }
      }
    }
  }
}

// A key stored shorter or longer than its expression's text (an index written elsewhere) is the
// evaluator's text cut or padded, wherever the cut falls, a date's digits included.
TEST_F(KeyExtractorTest, CompiledKeysOfAnotherStoredLengthAreTheEvaluatorsCutOrPadded) {
  for (const char* text : {"Nombre+DtoS(Fecha)", "DtoS(Fecha)+'-'+Caja"}) {
    for (size_t length : {1u, 4u, 11u, 16u, 40u}) {
      SCOPED_TRACE(std::string(text) + " in " + std::to_string(length) + " bytes");
      std::unique_ptr<KeySource> source;
      ASSERT_TRUE(NewExpressionKeySource(text, "", table_->fields(), table_.get(), "MOVS", source, length).ok());
      ASSERT_EQ(source->length(), length);
      for (uint32_t number = 1; number <= std::size(kSampleRows); ++number) {
        SCOPED_TRACE("record " + std::to_string(number));
        std::string record;
        ASSERT_TRUE(table_->ReadRecord(number, record).ok());
        const Outcome expected = Evaluated(text, "", KeyType::kCharacter, length, record);
        std::string key;
        bool included = false;
        const Status status = source->EvaluateRecord(number, record, key, included);
        ASSERT_EQ(status.ok(), expected.ok) << status.ToString();
        if (expected.ok) {
          EXPECT_EQ(key, expected.key);
        }
      }
    }
  }
}

TEST_F(KeyExtractorTest, OnlyDeletedAndItsNegationAreCompiledConditions) {
  struct Case {
    const char* condition;
    bool compiled;
    bool holds_for_deleted;
  };
  const Case kCases[] = {
      {"Deleted()", true, true},     {"!Deleted()", true, false}, {".NOT. deleted()", true, false},
      {"!(!Deleted())", true, true}, {"Deleted() .OR. .F.", false, false}, {"Caja = '01'", false, false},
  };
  std::string deleted;
  ASSERT_TRUE(table_->ReadRecord(2, deleted).ok());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.condition);
    auto condition = CompileConditionExtractor(c.condition, table_->fields(), "MOVS");
    ASSERT_EQ(condition != nullptr, c.compiled);
    if (condition) {
      EXPECT_EQ(condition->Holds(deleted), c.holds_for_deleted);
    }
  }
}

// A list's filter judged from the record buffer: every answer the compiled conditions give is
// the evaluator's (a record the evaluator cannot judge is not shown), and the common shapes of
// the filter bar give one for every record whose bytes are well formed.
TEST_F(KeyExtractorTest, CompiledFilterConditionsAnswerAsTheEvaluator) {
  using Verdict = RecordCondition::Verdict;
  struct Case {
    const char* filter;
    bool whole;  // every condition compiled
  };
  const Case kCases[] = {
      {"'A' $ Upper(Nombre)", true},
      {"'\xD1O' $ Upper(NOMBRE)", true},  // the small letter upper-cased by code page 1252
      {"'\xF1o' $ Nombre", true},
      {"'' $ Upper(Nombre)", true},
      {"Nombre $ 'caja chica y m\xE1s'", true},
      {"Left(Upper(Nombre), Len('\xC1R')) == '\xC1R'", true},
      {"Right(RTrim(Upper(Nombre)), Len('ITO')) == 'ITO'", true},
      {"Right(Trim(Nombre), 2) = 'a'", true},
      {"(Upper(Left(Nombre, 1)) >= 'A' .And. Upper(Left(Nombre, 2)) <= 'NI')", true},
      {"Upper(Left(Nombre, 1)) >= '\xC1'", true},  // the collation, not the bytes
      {"Upper(Left(Nombre, 3)) < 'CAJ'", true},
      {"Caja = '0'", true},   // with exact off, a prefix
      {"Caja == '01'", true},
      {"Caja = ''", true},
      {"Caja <> '01'", true},
      {"Caja # '01' .And. Caja != 'zz'", true},
      {"Monto = 10", true},
      {"Monto == 10.00", true},
      {"Monto >= -0.01", true},
      {"Monto < 0", true},
      {"Monto <> 0", true},
      {"Monto = 0", true},  // blank amounts too
      {"Monto <= 1234.5 .And. Monto > -1234.56", true},
      {"Monto >= +10", true},
      {"Fecha >= StoD(\"20240101\")", true},
      {"Fecha < StoD(\"20240101\")", true},  // the empty date is before every other
      {"Fecha = StoD(\"\")", true},
      {"Fecha > StoD('20231231') .And. Fecha <= StoD('20240301')", true},
      {"Activo", true},
      {"!Activo .Or. Deleted()", true},
      {"(Caja = '01') .AND. Monto >= 10 .AND. DtoS(Fecha) <= '20241231'", true},
      {"!Deleted() .And. ('A' $ Upper(Nombre) .Or. 'E' $ Upper(Nombre))", true},
      {"Str(Monto, 12, 2) >= '     1000.00'", true},
      {"MOVS->Caja = '01' .And. FIELD->Monto > 0", true},
      {"Monto >= 10 .And. Len(Trim(Nombre)) > 3", false},  // Len() of a field: the evaluator's
      {"Upper(Nombre) = 'CAJA' .And. Monto * 2 > 100", false},
      {"Monto > 0 .And. Caja = 1", false},  // a type mismatch stays an error of the evaluator
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.filter);
    const std::unique_ptr<RecordCondition> condition = CompileRecordCondition(c.filter, table_->fields(), "MOVS");
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->whole(), c.whole);
    for (uint32_t number = 1; number <= std::size(kSampleRows); ++number) {
      SCOPED_TRACE("record " + std::to_string(number));
      std::string record;
      ASSERT_TRUE(table_->ReadRecord(number, record).ok());
      const Outcome expected = Evaluated("Caja", c.filter, KeyType::kCharacter, 2, record);
      const bool shown = expected.ok && expected.included;
      const Verdict verdict = condition->Judge(record);
      if (verdict != Verdict::kAsk) {
        EXPECT_EQ(verdict == Verdict::kYes, shown);
      }
      // Only a damaged date or amount is left to the evaluator by a whole compiled filter.
      const bool damaged = number >= 6 && number <= 8;
      if (c.whole && !damaged) {
        EXPECT_NE(verdict, Verdict::kAsk);
      }
    }
  }
  EXPECT_EQ(CompileRecordCondition("Len(Nombre) > 3", table_->fields(), "MOVS"), nullptr);
  EXPECT_EQ(CompileRecordCondition("Otro = 1", table_->fields(), "MOVS"), nullptr);
  EXPECT_EQ(CompileRecordCondition("Caja = '01' .Or. Monto * 2 > 100", table_->fields(), "MOVS"), nullptr);
}

}  // namespace
}  // namespace dbf
