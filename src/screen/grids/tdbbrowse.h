#pragma once

#include <memory>
#include <optional>

#include "platform/kit/forms/x_statusbar.h"
#include "screen/grids/xdbbrowse.h"

// The dataset grid of the catalogue and document windows. Over XDBBrowse it:
//   - orders by index tags on a header click (OrdSetFocus): a column's cTagName names one tag or
//     a list that successive clicks cycle through, with one counter per grid (nCurrTag); the
//     dataset's scope and the grid's filter (its own plus the filter bar) are kept across the
//     change;
//   - echoes the incremental search in a status-bar panel (oStatusPanel) as "Busca: " followed by
//     the typed text, until the next move clears it; a miss beeps and leaves the record where
//     the OnSeek handler left it;
//   - repaints after the filter bar changed only when the rows did;
//   - refreshes on F5 (keys recounted, the current row kept).
class TDBBrowse : public XDBBrowse {
 public:
  // A panel of a status bar (0-based).
  struct StatusPanel {
    std::shared_ptr<kit::XStatusBar> bar;
    int panel = 0;
    explicit operator bool() const { return bar != nullptr; }
  };

  explicit TDBBrowse(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  StatusPanel oStatusPanel;
  int nCurrTag = 1;

  void Seek(const QString& text) override;
  void SetFilter(int trigger) override;
  // Orders the dataset by the column's tag (the next of its list); see the class comment.
  // Nothing without an open table dataset, a column bound to a field and a tag name.
  void OrdSetFocus(TDBBrwColumn* column);
  bool WMKeyDown(const kit::VirtualKeyPress& key) override;
  // XDBBrowse::Sort with anything the dataset raises counted as not sorted.
  bool Sort(TDBBrwColumn* column, std::optional<int> nSort = {});

  void DSNavigate(int operation, const xbase::Value& param1, const xbase::Value& param2) override;
  void ClickedCell(uint64_t row, int column, Qt::KeyboardModifiers modifiers) override;

 private:
  void ShowSearch(const QString& text);

  bool seeking_ = false;
  bool filtering_ = false;
};
