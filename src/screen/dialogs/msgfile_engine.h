#pragma once

#include <string>

#include <QString>
#include <QStringList>

// Copying and moving files and folders the way the shell's file operation does, with the user's
// side (confirmations, errors, progress and abort) behind an interface so that the rules can be
// driven without a screen.
//
// Names are Windows-style or native (see platform/os/path.h): "Datos\*.dbf", "C:\Temp\",
// "/tmp/x.txt"; "\" and "/" both separate, and existing parts match without regard to case.
//
// Sources: a name whose last part holds "*" or "?" stands for the matching entries of its
// folder (with `files_only`, only the files among them); any other name is one file, or one
// folder with everything inside it. A missing source, or a mask that matches nothing, is an
// error.
// Targets: with as many targets as sources (more than one), each source goes to its own target;
// with one target, every source goes into it when it is a folder: when the name ends in a
// separator, names an existing folder, or there are several sources or a mask. Otherwise the
// one source takes the target's name. A missing target folder is created.
// Existing files are replaced, never renamed; a source never replaces itself, and a folder is
// never copied into itself. The first error ends the operation.

enum class FileAction { kMove = 1, kCopy = 2 };

struct FileOperationRequest {
  FileAction action = FileAction::kCopy;
  QStringList from;
  QStringList to;
  bool files_only = true;  // masks take files only, not folders
  bool ok_to_all = true;   // replace files and create folders without asking
  bool alarm = false;      // true: errors are not shown, only answered
};

// The user's side of an operation.
class FileOperationUi {
 public:
  enum class Reply { kYes, kYesToAll, kNo, kCancel };
  virtual ~FileOperationUi() = default;
  // `target` exists and would be replaced. kNo leaves it (and skips the source), kCancel aborts.
  virtual Reply ConfirmReplace(const QString& target) = 0;
  // The target folder does not exist; false aborts.
  virtual bool ConfirmCreateFolder(const QString& folder) = 0;
  // Only called unless the request's `alarm`.
  virtual void ShowError(const QString& text) = 0;
  // Before each entry (done of total) and once at the end (done == total); false aborts.
  virtual bool Progress(int done, int total, const QString& name) = 0;
};

// Runs the operation; true when every entry was done (or skipped by the user's choice), false
// on an error or an abort. Entries done before an error or abort stay done.
bool RunFileOperation(const FileOperationRequest& request, FileOperationUi& ui);
