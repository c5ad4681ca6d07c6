/*
 * Builds test reports over an in-memory list of rows. FakeReport ties a TReport to a fake surface
 * and progress, and drives it through bWhile and bSkip blocks over a shared ReportRows cursor.
 * AddFieldColumn and AddFieldGroup attach columns and groups whose blocks read the cursor's
 * current row. Every block reaches the rows only through a weak_ptr, so the caller keeps
 * ownership; once the rows are released, bWhile answers false and every field reads as nil.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "report_test_surface.h"
#include "reports/treport.h"
#include "reports/trptcolumn.h"
#include "reports/trptgroup.h"
#include "support/native_block.h"

namespace testing_support {

// Rows of values a test report walks through: bWhile holds while rows are left, bSkip steps.
struct ReportRows {
  std::vector<std::vector<xbase::Value>> rows;
  // Index of the current row: bSkip moves it forward, and bWhile answers false once it reaches
  // rows.size().
  size_t current = 0;

  xbase::Value At(size_t field) const {
    // Answers nil instead of indexing out of range when the cursor is past the last row or the row
    // has fewer fields, so blocks called after the end still get a value.
    return current < rows.size() && field < rows[current].size() ? rows[current][field] : xbase::Value();
  }
};

// A report on a fake surface and progress, titled "EMPRESA" / `title` ("Listado"), over `rows`.
inline std::shared_ptr<TReport> FakeReport(const std::shared_ptr<SurfaceLog>& log, const std::shared_ptr<ReportRows>& rows,
                                           FakePaper paper = {}, int cancel_after = 0,
                                           std::vector<QSize> boxes = {QSize(50, 100)},
                                           const xbase::Value& title = xbase::Value::Text("Listado")) {
  auto report = std::make_shared<TReport>();
  report->New();
  report->aHeader = xbase::Value::NewArray();
  report->aHeader.array().push_back(xbase::Value::Text("EMPRESA"));
  report->aTitle = xbase::Value::NewArray();
  report->aTitle.array().push_back(title);
  report->Create();
  // The FakeProgress holds the report only weakly, so it can set lCancel without an ownership
  // cycle with the report that owns it.
  report->SetSurface(std::make_unique<FakeSurface>(log, paper, std::move(boxes)));
  report->SetProgress(std::make_unique<FakeProgress>(report, cancel_after));
  std::weak_ptr<ReportRows> weak = rows;
  report->bWhile = Block([weak](std::span<const xbase::Value>) {
    auto list = weak.lock();
    return xbase::Value::Logical(list != nullptr && list->current < list->rows.size());
  });
  report->bSkip = Block([weak](std::span<const xbase::Value> args) {
    // Moves by a numeric second argument when one is passed, else by one. At row 2 with args[1]
    // equal to 3, the cursor reaches 5, which on a five-row list makes bWhile answer false.
    if (auto list = weak.lock()) list->current += args.size() > 1 && args[1].is_number() ? size_t(args[1].number()) : 1;
    return xbase::Value();
  });
  return report;
}

// A column titled `title` showing field `field` of the current row, `chars` characters wide.
inline std::shared_ptr<TRptColumn> AddFieldColumn(TReport& report, const std::shared_ptr<ReportRows>& rows,
                                                  const std::string& title, size_t field, int chars,
                                                  const std::string& picture = "", bool total = false) {
  // The unchecked cast relies on AddColumn creating TRptColumn objects.
  auto column = std::static_pointer_cast<TRptColumn>(report.AddColumn());
  column->aTitle = xbase::Value::NewArray();
  column->aTitle.array().push_back(xbase::Value::Text(title));
  column->aData = xbase::Value::NewArray();
  std::weak_ptr<ReportRows> weak = rows;
  column->aData.array().push_back(Block([weak, field](std::span<const xbase::Value>) {
    auto list = weak.lock();
    return list != nullptr ? list->At(field) : xbase::Value();
  }));
  column->aPicture = xbase::Value::NewArray();
  column->aPicture.array().push_back(xbase::Value::Text(picture));
  column->nCharSize = chars;
  column->lTotal = total;
  if (total) column->nAlignment = 2;
  column->Create();
  return column;
}

// A group on field `field` with the header "<prefix> <value>" and the footer "Total <header>".
inline std::shared_ptr<TRptGroup> AddFieldGroup(TReport& report, const std::shared_ptr<ReportRows>& rows, size_t field,
                                                const std::string& prefix) {
  auto group = std::static_pointer_cast<TRptGroup>(report.AddGroup());
  std::weak_ptr<ReportRows> weak = rows;
  auto text = [weak, field] {
    auto list = weak.lock();
    const xbase::Value value = list != nullptr ? list->At(field) : xbase::Value();
    // Shared by bGroup and bHeader: a missing, non-text or released field reads as an empty key,
    // so all such rows fall into one group headed "<prefix> ".
    return value.is_text() ? value.text() : std::string();
  };
  group->bGroup = Block([text](std::span<const xbase::Value>) { return xbase::Value::Text(text()); });
  group->bHeader = Block([text, prefix](std::span<const xbase::Value>) { return xbase::Value::Text(prefix + " " + text()); });
  // The footer prints after the key changed: it names the header it closes.
  group->bFooter = Block([](std::span<const xbase::Value> args) {
    // If the first argument is an object whose cHeaderValue is "Zona N", the footer reads "Total
    // Zona N"; with no such object it reads "Total ".
    const xbase::Value header = !args.empty() && args[0].is_object() ? args[0].object().Get("cHeaderValue") : xbase::Value();
    return xbase::Value::Text("Total " + (header.is_text() ? header.text() : std::string()));
  });
  group->Create();
  return group;
}

}  // namespace testing_support
