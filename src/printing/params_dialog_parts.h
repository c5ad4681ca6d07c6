#pragma once

#include <memory>
#include <span>
#include <vector>

#include <QFont>
#include <QRect>
#include <QString>

#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

namespace kit {
class XBanner;
class XControl;
}  // namespace kit
class TArrayBrowse;
class TArrayBrwColumn;
class TGlassBtn;

// What the format and printer parameter dialogs share beside their level controls.
namespace params_dialog {

// The banner across the top: `text` in white "Times New Roman" 26, centred, on the gradient
// ending in navy.
std::shared_ptr<kit::XBanner> MakeBanner(kit::XControl& parent, const QString& text, const QRect& bounds);

// "&Grabar" (green, "bCheck_Ok") and "&Cerrar" (red with silver shine, "bCheck_X") in "Arial
// Narrow" 18, outside the tab order; neither ends the dialog by itself.
std::shared_ptr<TGlassBtn> MakeSaveButton(kit::XControl& parent, const QRect& bounds);
std::shared_ptr<TGlassBtn> MakeCloseButton(kit::XControl& parent, const QRect& bounds);

// The grids' common look: dividers of style 4, marquee style 5, columns that cannot be swapped,
// sized or hidden, no record selector, editing allowed.
void SetUpGrid(TArrayBrowse& grid);
// Adds a column over element `element` of the rows.
std::shared_ptr<TArrayBrwColumn> AddColumn(TArrayBrowse& grid, std::shared_ptr<TArrayBrwColumn> column, int element,
                                           const QString& header, int width);
// Whether the grid's current row differs from the row as it was when its edit began.
bool RowEdited(TArrayBrowse& grid);
// The rows the grid marks besides the current one (row numbers, 1-based).
std::vector<uint64_t> OtherMarkedRows(const TArrayBrowse& grid);

// The lAbort argument of an OnPostEdit handler (the sender first).
bool PostEditAborted(std::span<const xbase::Value> args);

}  // namespace params_dialog
