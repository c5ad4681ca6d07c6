#pragma once

#include <string_view>

#include <QString>

namespace kit {

// A file name from settings or a script (code-page 1252, Windows separators) as a native path:
// an absolute name stays under "/", any other resolves against the current folder, each part
// found on disk without regard to case (os::ResolvePath).
QString NativeFileName(std::string_view name);

// The name of a PDF file to write: a name that does not end in ".pdf" (in any case) gets ".PDF".
QString PdfFileName(std::string_view name);
// The PDF file `name` of the folder `folder` (both as settings hold them; an empty folder is the
// current one) as a native path: one trailing ".pdf", in any case, is dropped and ".PDF" added,
// so "Vale", "Vale.pdf" and "Vale.Pdf" all give "Vale.PDF", and "a.pdf.pdf" gives "a.pdf.PDF".
QString PdfFileName(std::string_view folder, std::string_view name);
// The one text for a PDF file that could not be made: "No se pudo generar el archivo PDF ", the
// file, ": " and the reason. It is made only to be said, so each text made counts as said.
QString PdfFailureText(const QString& file, const QString& reason);
// The one text for a PDF file that the export settings want protected by a password, which the
// files this program writes cannot carry: "No se puede proteger el PDF con contraseña; no se
// generó el archivo."
QString PdfPasswordText();
// How many failure texts were made so far: a caller that runs a PDF writer tells by it whether
// the failure was said already.
int PdfFailuresSaid();

}  // namespace kit
