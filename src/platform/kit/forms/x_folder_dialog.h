#pragma once

#include <memory>

#include <QString>

#include "platform/kit/app/x_component.h"

class QWidget;

namespace kit {

// The folder-browse dialog: a modal dialog in which the user picks an existing folder. `title`
// is the window's caption and `text` the line above the folders; the dialog opens at
// `start_folder` (a native path; the current folder when empty or missing). A mounted network
// share is browsed as the folder it is mounted on.
class XBrowseForFolderDlg : public XComponent {
 public:
  explicit XBrowseForFolderDlg(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void SetTitle(const QString& title) { title_ = title; }
  const QString& title() const { return title_; }
  void SetText(const QString& text) { text_ = text; }
  const QString& text() const { return text_; }
  void SetStartFolder(const QString& folder) { start_folder_ = folder; }
  const QString& start_folder() const { return start_folder_; }

  // Shows the dialog over `owner` (may be null) and waits. True when a folder was chosen; it is
  // then folder(), an absolute native path without a trailing separator.
  bool Execute(QWidget* owner);
  const QString& folder() const { return folder_; }

 private:
  QString title_;
  QString text_;
  QString start_folder_;
  QString folder_;
};

}  // namespace kit
