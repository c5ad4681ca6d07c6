#pragma once

class QMdiArea;

namespace kit {

// Cascades the visible, not minimised windows of `area`, each one title bar's height lower and
// further right than the one before, keeping each window's size: a maximised window comes back
// at the size it had before it was maximised; a window without a usable size of its own (less
// than a quarter of the area either way, such as one only ever shown maximised) takes three
// quarters of the area; no window is made smaller than its minimum size, and none reaches past
// the area when the area can hold it (a window that does not fit is cut to the size that fits).
// Where the steps would leave the area they start again at the top, one step to the right.
void CascadeSubWindows(QMdiArea& area);

}  // namespace kit
