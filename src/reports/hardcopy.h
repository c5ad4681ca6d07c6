#pragma once

#include <memory>

namespace kit {
class XForm;
}

// Prints a picture of the screen, or of `form` with its frame, through the global Printer with
// preview: landscape, job "Impresión de pantalla", the picture stretched from (100, 100) to the
// printable area's width and height in pixels; then the preview opens. Answers whether a
// picture was taken and previewed.
bool HARDCOPY(const std::shared_ptr<kit::XForm>& form = nullptr);

// Registers HARDCOPY, SCANOBJECT and the column report's functions by name, in the full registry
// only (they open windows, print, or read any object).
void RegisterReportFunctions();
