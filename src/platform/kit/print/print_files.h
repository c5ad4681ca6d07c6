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

}  // namespace kit
