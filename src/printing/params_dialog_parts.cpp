/*
 * Builds the pieces the format and printer parameter dialogs share: the title banner, the save and
 * close glass buttons, a common grid look and column helper, and small queries on a TArrayBrowse
 * grid. Both buttons go through PanelButton, so they differ only in kind, caption and picture.
 * RowEdited, OtherMarkedRows and PostEditAborted read the grid's current row, its saved original
 * row, its marked rows and an OnPostEdit handler's arguments, and change nothing.
 */
#include "printing/params_dialog_parts.h"

#include <algorithm>

#include <QHeaderView>
#include <QTableView>

#include "platform/kit/app/captions.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/xbase/convert.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/grids/tarraybrowse.h"
#include "shell/shell_controls.h"

namespace params_dialog {

namespace {

std::shared_ptr<TGlassBtn> PanelButton(kit::XControl& parent, MsgButtonKind kind, const QString& caption,
                                       const QRect& bounds, const QString& picture) {
  auto button = MakeMsgButton(parent, kind, caption, bounds, kit::MakeFont({QStringLiteral("Arial Narrow"), 18}));
  // The handlers decide whether the dialog ends.
  button->set_modal_result(kit::kResultNone);
  button->SetDefault(false);
  SetButtonPicture(*button, picture);
  return button;
}

}  // namespace

std::shared_ptr<kit::XBanner> MakeBanner(kit::XControl& parent, const QString& text, const QRect& bounds) {
  auto banner = MakeTitleBanner(parent, text, bounds, kit::MakeFont({QStringLiteral("Times New Roman"), 26}));
  banner->SetTextColor(Qt::white);
  banner->SetGradient(kit::XBanner::kDefaultFrom, QColor(0, 0, 128));
  banner->SetAlignment(Qt::AlignCenter);
  return banner;
}

std::shared_ptr<TGlassBtn> MakeSaveButton(kit::XControl& parent, const QRect& bounds) {
  return PanelButton(parent, MsgButtonKind::kAccept, QStringLiteral("&Grabar"), bounds, QStringLiteral("bCheck_Ok"));
}

std::shared_ptr<TGlassBtn> MakeCloseButton(kit::XControl& parent, const QRect& bounds) {
  return PanelButton(parent, MsgButtonKind::kCancel, QStringLiteral("&Cerrar"), bounds, QStringLiteral("bCheck_X"));
}

void SetUpGrid(TArrayBrowse& grid) {
  grid.SetDividers(4, 4);
  grid.nMarqueeStyle = 5;
  grid.lAllowColSizing = false;
  grid.lAllowColHiding = false;
  grid.lRecordSelector = false;
  // view() may be null, and then the row header is simply left as it is.
  if (QTableView* view = grid.view()) view->verticalHeader()->setVisible(false);
  grid.lAllowEdit = true;
}

std::shared_ptr<TArrayBrwColumn> AddColumn(TArrayBrowse& grid, std::shared_ptr<TArrayBrwColumn> column, int element,
                                           const QString& header, int width) {
  // A null `column` gets a fresh TArrayBrwColumn, so a caller can pass a column it has already set
  // up or nothing at all.
  if (!column) column = std::make_shared<TArrayBrwColumn>();
  column->nArrayCol = element;
  column->cHeader = header;
  column->nWidth = width;
  column->lEditable = true;
  grid.AddCol(column, false);
  return column;
}

bool RowEdited(TArrayBrowse& grid) {
  const std::vector<xbase::Value>* row = grid.RowOf(grid.nArrayAt);
  // No current row gives false. A saved original of another length than the row counts as an edit;
  // for example, an empty aRowOriginal against a row of 3 values gives true.
  if (row == nullptr || grid.aRowOriginal.size() != row->size()) return row != nullptr;
  for (size_t index = 0; index < row->size(); ++index) {
    // Values are compared by their text forms, so two values that print alike count as unchanged.
    if (xbase::TextForm((*row)[index]) != xbase::TextForm(grid.aRowOriginal[index])) return true;
  }
  return false;
}

std::vector<uint64_t> OtherMarkedRows(const TArrayBrowse& grid) {
  std::vector<uint64_t> rows;
  for (const uint32_t marked : grid.aSelected) {
    // Drops the current row and numbers outside 1..aArrayData.size(). With 5 rows, current row 2
    // and marks {2, 7, 4, 4, 1}, this keeps {4, 4, 1}, and the sort and unique below give {1, 4}.
    if (marked != grid.nArrayAt && marked >= 1 && marked <= grid.aArrayData.size()) rows.push_back(marked);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

bool PostEditAborted(std::span<const xbase::Value> args) {
  // args[0] is the sender; a missing or non-logical second argument counts as not aborted.
  return args.size() > 1 && args[1].is_logical() && args[1].logical();
}

}  // namespace params_dialog
