/*
 * Shows Qt's folder picker as a modal dialog and stores the folder the user chooses. The setters
 * only store the title, the line text and the start folder. Execute reads them, runs the dialog,
 * and on acceptance stores an absolute, cleaned path that folder() then returns.
 */
#include "platform/kit/forms/x_folder_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kit {

XBrowseForFolderDlg::XBrowseForFolderDlg(std::shared_ptr<const xbase::ClassInfo> info)
    : XComponent(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XBrowseForFolderDlg::Class() {
  static const auto info = xbase::ClassBuilder<XBrowseForFolderDlg>("XBROWSEFORFOLDERDLG", XComponent::Class()).Build();
  return info;
}

bool XBrowseForFolderDlg::Execute(QWidget* owner) {
  // Qt's own dialog rather than the desktop's: the same on every desktop, and driven by tests.
  QFileDialog dialog(owner, title_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Without text, the dialog keeps Qt's own label.
  if (!text_.isEmpty()) dialog.setLabelText(QFileDialog::LookIn, text_);
  const QFileInfo start(start_folder_);
  // The start folder is used only when it names an existing directory; otherwise the dialog opens
  // at the process's current directory.
  dialog.setDirectory(!start_folder_.isEmpty() && start.isDir() ? start.absoluteFilePath() : QDir::currentPath());
  // On cancel, folder_ keeps whatever it held before.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // cleanPath removes "." and ".." and a trailing separator: choosing "/data/a/../b/" stores
  // "/data/b".
  folder_ = QDir::cleanPath(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
  return true;
}

}  // namespace kit
