#pragma once

class QWidget;
namespace kit {
class XPrinter;
}

// The page set-up of a printing device: the standard dialog over the selected printer (over the
// paper alone when there is no printer to open, for what is previewed or written as PDF), opened
// on the device's paper, orientation and margins, over `parent`. Accepted, the paper (a Windows
// paper code, or the exact size of a paper that has none), the orientation and the margins
// become the device's, and every page it lays out from then on takes them; cancelled, nothing
// changes. Answers whether the user accepted.
bool PageSetup(kit::XPrinter& printer, QWidget* parent);
