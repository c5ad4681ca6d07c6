#pragma once

class QWidget;
namespace kit {
class XPrinter;
}

// The page set-up of a printing device: the standard dialog over the selected printer, opened on
// the device's paper and orientation, over `parent`. Accepted, the paper (a Windows paper code,
// or the exact size of a paper that has none) and the orientation become the device's; cancelled,
// or without a printer to open, nothing changes. Answers whether the user accepted.
bool PageSetup(kit::XPrinter& printer, QWidget* parent);
