// Several stations (processes) saving into one period at once: some open it at the same instant,
// one closes it midway.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "admin/install_tables.h"
#include "fund_tables.h"
#include "funds/fund_entry.h"
#include "funds/fund_period.h"
#include "funds_test_support.h"
#include "helpers/vappdata.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/xbase/dates.h"
#include "screen/data/tdatasource.h"
#include "screen/data/tdbfdataset.h"
#include "stored_rows.h"
#include "support/killing_env.h"

namespace {

using funds::FundEntry;
using funds::SaveOutcome;
using funds::SaveResult;
using funds_testing::StoredRow;
using xbase::Value;

// Only the stations test uses this day, and the cut tests use another one.
const xbase::Date kStationsDay = xbase::MakeDate(2026, 12, 14);
// Six stations each make up to 50 saves after the opening, except station 0, which keeps saving
// until the period is closed.
constexpr int kStations = 6;
constexpr int kSavesPerStation = 50;
// The closing station closes the period once it holds this many movements.
constexpr int64_t kCloseAt = 90;

// Stations contend for milliseconds: a refused lock is tried again at once.
class YieldingWaiter : public kit::LockWaiter {
 public:
  // Yielding instead of sleeping makes a refused lock be retried almost at once.
  void Wait(std::chrono::milliseconds) override { std::this_thread::yield(); }
};

// Child exit codes.
enum Exit : int {
  // Each failing step has its own exit code, so the wait status in the parent tells which step
  // went wrong.
  kOk = 0,
  kNoGate = 10,
  kNoTables = 11,
  kBadOpening = 12,
  kBadSave = 13,
  kBadClose = 14,
};

// One station: its own data source and opens of both tables. Saves random entries, writing one
// line per saved entry into `report` ("opened", "saved <number> <I|E> <cents>", "closed <count>").
int RunStation(const std::string& folder, int station, int gate, const std::string& report) {
  // The waiter is declared before the datasets, so it is destroyed after them and stays valid for
  // as long as they hold a pointer to it.
  YieldingWaiter waiter;
  auto source = std::make_shared<TCdxDataSource>(folder);
  source->kit_source().nTimeOut = 0;  // wait for the lock as long as it takes
  auto headers = std::make_shared<TDBFDataSet>(source, "FondFijo");
  auto movements = std::make_shared<TDBFDataSet>(source, "FondFMov");
  headers->set_lock_waiter(&waiter);
  movements->set_lock_waiter(&waiter);
  // Both tables are opened before the gate is read, so the saves of all stations start together.
  if (!headers->Open().ok() || !movements->Open().ok()) return kNoTables;
  std::ofstream out(report);
  char go = 0;
  // Each station reads one byte, and the parent writes one byte per station. A station whose read
  // ends without a byte exits with kNoGate.
  if (read(gate, &go, 1) != 1) return kNoGate;

  // A seed per station makes each station's amounts and kinds the same from run to run.
  std::mt19937 random(unsigned(1000 + station));
  FundEntry opening;
  opening.date = kStationsDay;
  opening.opening = true;
  // The opening amount lies between 50000 and 150000 cents.
  opening.amount_cents = std::uniform_int_distribution<int64_t>(50000, 150000)(random);
  // Only one station can open the period. Every other station must get a refusal that asks both to
  // close the dialog and to refresh the window; any other outcome is kBadOpening.
  const SaveResult opened = funds::SaveFundEntry(*headers, *movements, opening);
  if (opened.outcome == SaveOutcome::kSaved) {
    out << "opened " << opening.amount_cents << "\n";
  } else if (opened.outcome != SaveOutcome::kRefused || !opened.close_dialog || !opened.refresh_window) {
    return kBadOpening;
  }
  out.flush();

  const bool closer = station == 0;
  // closer makes the loop run without limit for station 0; it ends only through the closed-period
  // refusal or an error exit.
  for (int i = 0; closer || i < kSavesPerStation; ++i) {
    FundEntry entry;
    entry.date = kStationsDay;
    entry.income = std::bernoulli_distribution(0.5)(random);
    // The amount can be 0.
    entry.amount_cents = std::uniform_int_distribution<int64_t>(0, 40000)(random);
    entry.concept_text = entry.income ? "01: REPOSICION" : "10: PAPELERIA";
    entry.comment = "estaci\xF3n " + std::to_string(station);
    const SaveResult result = funds::SaveFundEntry(*headers, *movements, entry);
    if (result.outcome == SaveOutcome::kSaved) {
      out << "saved " << result.number << " " << (entry.income ? "I" : "E") << " " << entry.amount_cents << "\n";
    } else if (result.outcome == SaveOutcome::kRefused && result.message == "La Caja ya se encuentra Cerrada.") {
      // Once the period is closed, every further save is refused, so the station stops saving.
      break;
    } else if (result.outcome != SaveOutcome::kRefused || result.message != "El Monto no es V\xE1lido." ||
               entry.income) {
      // The only other refusal accepted is the invalid-amount message on an expense. An income
      // refused that way, or any other outcome, fails the station.
      return kBadSave;
    }
    out.flush();
    // Other stations save at the same time, so station 0 closes on the first of its own saves
    // whose number is 90 or more, and that number can be higher than 90.
    if (closer && result.outcome == SaveOutcome::kSaved && result.number >= kCloseAt) {
      funds::PeriodHeader closed;
      // The close must report kClosed, and the header read back at the record that save used must
      // also be marked closed. Its movement count is what the station reports.
      if (funds::ClosePeriod(*headers, kStationsDay, "18:00:00").outcome != funds::CloseOutcome::kClosed ||
          !(closed = funds::ReadPeriodHeader(*headers, result.header_record).header).closed) {
        return kBadClose;
      }
      out << "closed " << closed.count << "\n";
      out.flush();
    }
  }
  return kOk;
}

struct Saved {
  int64_t number;
  std::string kind;
  int64_t cents;
  // Sorting uses the number only, to line the reports up with the stored movements.
  friend bool operator<(const Saved& a, const Saved& b) { return a.number < b.number; }
};

TEST(FundEntryProcessTest, StationsSavingAtOnceKeepTheHeaderEqualToItsMovements) {
  funds_testing::FundTables tables;
  const std::string data = tables.folder();

  int gate[2];
  // The pipe is the gate: no child starts saving until the parent writes into it.
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int station = 0; station < kStations; ++station) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The child keeps only the read end, so it cannot hold the gate open by itself.
      close(gate[1]);
      // _exit returns the station's code without running the parent's cleanup and test teardown
      // inside the child.
      _exit(RunStation(data, station, gate[0], data + "station" + std::to_string(station)));
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  // The parent closes the read end only after all children are forked, so each of them inherits
  // it.
  close(gate[0]);
  // Every station waits on the gate with its tables open: they all start at one instant.
  const std::string go(kStations, 'g');
  ASSERT_EQ(write(gate[1], go.data(), go.size()), ssize_t(go.size()));
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kOk) << "station status " << status;
  }

  // What the stations say they saved.
  int openings = 0;
  int64_t opening_cents = 0;
  // Starting at -1 means that a run with no "closed" line fails the check against kCloseAt.
  int64_t closed_count = -1;
  std::vector<Saved> reported;
  for (int station = 0; station < kStations; ++station) {
    std::ifstream in(data + "station" + std::to_string(station));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string what;
      words >> what;
      if (what == "opened") {
        ++openings;
        words >> opening_cents;
      } else if (what == "closed") {
        words >> closed_count;
      } else {
        Saved saved{};
        words >> saved.number >> saved.kind >> saved.cents;
        reported.push_back(saved);
      }
    }
  }
  // Exactly one station opened the period, so opening_cents holds that station's amount.
  EXPECT_EQ(openings, 1);
  EXPECT_GE(closed_count, kCloseAt);
  std::sort(reported.begin(), reported.end());

  // One header, equal to its movements.
  const std::vector<StoredRow> headers = funds_testing::LiveRows(admin::TablePathIn(*os::Env::Default(), data, "FondFijo"));
  ASSERT_EQ(headers.size(), 1u);
  const StoredRow& header = headers[0];
  std::vector<StoredRow> movements = funds_testing::LiveRows(admin::TablePathIn(*os::Env::Default(), data, "FondFMov"));
  EXPECT_EQ(funds_testing::ReadRows(admin::TablePathIn(*os::Env::Default(), data, "FondFMov")).size(),
            movements.size())
      << "no movement was taken back";
  std::sort(movements.begin(), movements.end(),
            [](const StoredRow& a, const StoredRow& b) { return std::stoll(a["NUMEROMOV"]) < std::stoll(b["NUMEROMOV"]); });
  ASSERT_EQ(movements.size(), reported.size()) << "every save reported is stored, and nothing else";
  // The header's NUMEROMOV holds the movement count, not the last number seen by one station.
  EXPECT_EQ(std::stoll(header["NUMEROMOV"]), int64_t(movements.size()));
  // The count taken when the period was closed equals the final count, so no save got in after the
  // close.
  EXPECT_EQ(int64_t(movements.size()), closed_count) << "nothing was saved after the closing";
  EXPECT_EQ(funds_testing::StoredCents(header["ABREMONTO"]), opening_cents);

  // The balance is rebuilt from the opening in number order. For example, an opening of 100000
  // followed by an expense of 15050 gives a SALDO of 84950.
  int64_t balance = opening_cents;
  int64_t income = 0;
  int64_t expense = 0;
  for (size_t i = 0; i < movements.size(); ++i) {
    const StoredRow& movement = movements[i];
    SCOPED_TRACE(movement["NUMEROMOV"]);
    // The stored numbers and the reported numbers both run 1..n with no gap and no repeat.
    EXPECT_EQ(std::stoll(movement["NUMEROMOV"]), int64_t(i + 1));
    EXPECT_EQ(reported[i].number, int64_t(i + 1));
    EXPECT_EQ(movement["MOVTO"], reported[i].kind);
    const int64_t amount = funds_testing::StoredCents(movement["MONTO"]);
    EXPECT_EQ(amount, reported[i].cents);
    (movement["MOVTO"] == "I" ? income : expense) += amount;
    balance += movement["MOVTO"] == "I" ? amount : -amount;
    EXPECT_EQ(funds_testing::StoredCents(movement["SALDO"]), balance);
    // No SALDO drops below zero.
    EXPECT_GE(balance, 0);
  }
  EXPECT_EQ(funds_testing::StoredCents(header["INGRESOS"]), income);
  EXPECT_EQ(funds_testing::StoredCents(header["EGRESOS"]), expense);
  EXPECT_EQ(header["CIERRE"], "T");
  // The closing amount equals the final running balance.
  EXPECT_EQ(funds_testing::StoredCents(header["CIERREMONT"]), balance);
}

// A station killed at every write of a save in turn, then another station's save: the numbers go
// 1..n without a gap or a repeat, the header equals its movements and every SALDO is the running
// balance in the order of the numbers.
const xbase::Date kCutDay = xbase::MakeDate(2026, 12, 15);

// The concept is given as a bare code here, "01" for an income and "10" for an expense.
FundEntry CutEntry(bool income, int64_t cents) {
  FundEntry entry;
  entry.date = kCutDay;
  entry.income = income;
  entry.amount_cents = cents;
  entry.concept_text = income ? "01" : "10";
  return entry;
}

// Saves `entry` through its own data source over `folder`, whose files go through `env`.
SaveOutcome SaveAsStation(const std::string& folder, os::Env* env, const FundEntry& entry) {
  // The data source's files go through env, so a KillingEnv passed in can cut the save at a chosen
  // write.
  auto source = std::make_shared<TCdxDataSource>(folder, env);
  auto headers = std::make_shared<TDBFDataSet>(source, "FondFijo");
  auto movements = std::make_shared<TDBFDataSet>(source, "FondFMov");
  // kFailed here means that the tables did not open, not that the save failed.
  if (!headers->Open().ok() || !movements->Open().ok()) return SaveOutcome::kFailed;
  return funds::SaveFundEntry(*headers, *movements, entry).outcome;
}

// Checks that the folder holds one header, that its movements are numbered 1..n with SALDO as the
// running balance from opening, and that the header's count, income and expense match those
// movements.
void ExpectHeaderEqualsItsMovements(const std::string& folder, int64_t opening) {
  const std::vector<StoredRow> headers = funds_testing::LiveRows(admin::TablePathIn(*os::Env::Default(), folder, "FondFijo"));
  ASSERT_EQ(headers.size(), 1u);
  std::vector<StoredRow> movements = funds_testing::LiveRows(admin::TablePathIn(*os::Env::Default(), folder, "FondFMov"));
  std::sort(movements.begin(), movements.end(),
            [](const StoredRow& a, const StoredRow& b) { return std::stoll(a["NUMEROMOV"]) < std::stoll(b["NUMEROMOV"]); });
  int64_t income = 0, expense = 0, balance = opening;
  for (size_t i = 0; i < movements.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::stoll(movements[i]["NUMEROMOV"]), int64_t(i + 1));
    const int64_t amount = funds_testing::StoredCents(movements[i]["MONTO"]);
    (movements[i]["MOVTO"] == "I" ? income : expense) += amount;
    balance += movements[i]["MOVTO"] == "I" ? amount : -amount;
    EXPECT_EQ(funds_testing::StoredCents(movements[i]["SALDO"]), balance);
  }
  EXPECT_EQ(std::stoll(headers[0]["NUMEROMOV"]), int64_t(movements.size()));
  EXPECT_EQ(funds_testing::StoredCents(headers[0]["INGRESOS"]), income);
  EXPECT_EQ(funds_testing::StoredCents(headers[0]["EGRESOS"]), expense);
}

TEST(FundEntryCutTest, AStationKilledMidSaveLeavesTheNextSaveAHeaderEqualToItsMovements) {
  // The loop ends once a child finishes its save without being killed, which means kill_at has
  // passed the save's last write. 200 is an upper bound on the number of writes.
  bool finished = false;
  // Counted from the next save's debug note "con sus movimientos".
  int caught_up = 0;  // saves that found a movement its header did not count
  for (int kill_at = 1; !finished && kill_at < 200; ++kill_at) {
    SCOPED_TRACE("killed at write " + std::to_string(kill_at));
    funds_testing::FundTables tables;
    const std::string folder = tables.folder();
    FundEntry opening;
    opening.date = kCutDay;
    opening.opening = true;
    opening.amount_cents = 100000;
    // Each round starts from an opening of 100000 and an expense of 15050, a balance of 84950.
    ASSERT_EQ(SaveAsStation(folder, os::Env::Default(), opening), SaveOutcome::kSaved);
    ASSERT_EQ(SaveAsStation(folder, os::Env::Default(), CutEntry(false, 15050)), SaveOutcome::kSaved);

    // RunInChild answers 0 for a completed save, 1 for an unsaved one, and -SIGKILL when the env
    // killed the child.
    const int code = testing_support::RunInChild([&] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      return SaveAsStation(folder, &env, CutEntry(true, 40000)) == SaveOutcome::kSaved ? 0 : 1;
    });
    finished = code == 0;
    // A save that returns without being killed but did not save (code 1) fails the test.
    ASSERT_TRUE(code == 0 || code == -SIGKILL) << code;
    {
      // The next save runs in this process with a debug capture, to see whether it found a
      // movement the header had not counted.
      funds_testing::DebugCapture debug(folder + "debug.txt");
      ASSERT_EQ(SaveAsStation(folder, os::Env::Default(), CutEntry(true, 2500)), SaveOutcome::kSaved);
      if (debug.Text().find("con sus movimientos") != std::string::npos) ++caught_up;
    }
    // Every kill point, and the finishing round, must leave the header equal to its movements once
    // the next save is done.
    ExpectHeaderEqualsItsMovements(folder, 100000);
    // The first failing kill point stops the loop, instead of repeating the same failure up to 200
    // times.
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(finished);
  // At least one kill point must leave a stored movement that the header did not count; otherwise
  // the catch-up path was never exercised.
  EXPECT_GT(caught_up, 0);
}

TEST(FundEntryCutTest, AClosingKilledMidWriteLeavesThePeriodOpenOrClosedWhole) {
  bool finished = false;
  for (int kill_at = 1; !finished && kill_at < 50; ++kill_at) {
    SCOPED_TRACE("killed at write " + std::to_string(kill_at));
    funds_testing::FundTables tables;
    const std::string folder = tables.folder();
    FundEntry opening;
    opening.date = kCutDay;
    opening.opening = true;
    opening.amount_cents = 100000;
    ASSERT_EQ(SaveAsStation(folder, os::Env::Default(), opening), SaveOutcome::kSaved);
    ASSERT_EQ(SaveAsStation(folder, os::Env::Default(), CutEntry(false, 15050)), SaveOutcome::kSaved);
    const int code = testing_support::RunInChild([&] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      auto source = std::make_shared<TCdxDataSource>(folder, &env);
      auto headers = std::make_shared<TDBFDataSet>(source, "FondFijo");
      // Code 2, when the table does not open, is neither 0 nor -SIGKILL, so it fails the ASSERT
      // below.
      if (!headers->Open().ok()) return 2;
      return funds::ClosePeriod(*headers, kCutDay, "18:00:00").outcome == funds::CloseOutcome::kClosed ? 0 : 1;
    });
    finished = code == 0;
    ASSERT_TRUE(code == 0 || code == -SIGKILL) << code;
    const std::vector<StoredRow> headers =
        funds_testing::LiveRows(admin::TablePathIn(*os::Env::Default(), folder, "FondFijo"));
    ASSERT_EQ(headers.size(), 1u);
    // A closed period carries the full close: hour 18:00:00 and a closing amount of 100000 - 15050
    // = 84950.
    if (headers[0]["CIERRE"] == "T") {
      EXPECT_EQ(headers[0]["CIERREHORA"], "18:00:00");
      EXPECT_EQ(funds_testing::StoredCents(headers[0]["CIERREMONT"]), 84950);
    } else {
      // An open period is allowed only when the child was killed: a completed close would have
      // marked it closed. Its hour stays empty and its amount zero, so no half-written close is
      // left.
      EXPECT_FALSE(finished);
      EXPECT_EQ(headers[0]["CIERREHORA"], "");
      EXPECT_EQ(funds_testing::StoredCents(headers[0]["CIERREMONT"]), 0);
    }
  }
  EXPECT_TRUE(finished);
}

}  // namespace
