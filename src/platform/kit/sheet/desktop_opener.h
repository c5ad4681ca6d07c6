#pragma once

#include <memory>

#include <QString>

namespace kit::sheet {

// The MIME type of .xlsx workbooks.
inline constexpr char kXlsxMimeType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Hands a written workbook to the desktop's spreadsheet program. The real one asks
// `xdg-mime query default` (run with an argument list) whether a program is registered for
// .xlsx and opens files with QDesktopServices; tests install a fake that records the paths.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Whether a program opens .xlsx files; when not, why (for the user).
  virtual bool Available(QString* reason) = 0;
  // Opens the file in that program; false with the reason when it cannot.
  virtual bool Open(const QString& path, QString* reason) = 0;
};

// Whether the desktop has a default program for `mime_type` ("x-scheme-handler/mailto" for mail),
// as `xdg-mime query default` answers. False when it answers nothing (`reason` left empty) or
// cannot be asked (`reason` says why).
bool DesktopProgramFor(const QString& mime_type, QString* reason = nullptr);

// The opener in use (the desktop's unless one was installed).
DesktopOpener& Opener();
// Installs an opener (null: the desktop's again); answers the one it replaces.
std::unique_ptr<DesktopOpener> SetOpener(std::unique_ptr<DesktopOpener> opener);

}  // namespace kit::sheet
