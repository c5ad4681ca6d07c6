#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "funds/fund_query_window.h"
#include "platform/kit/forms/x_explorerbar.h"
#include "reports/print_test_support.h"
#include "support/modal_boxes.h"

namespace funds_testing {

// The option `text` of a query window's "Opciones", clicked.
inline void QueryOption(FundQueryWindow& window, const QString& text) {
  for (const auto& item : window.oOptionList2->items()) {
    if (item->text() == text) return item->Click();
  }
  ADD_FAILURE() << "no option " << text.toStdString();
}

// Runs `print`, which opens a report's preview, and writes the preview's pages to a PDF through
// the preview's PDF button, the file dialog answered with `file` (without extension), then
// closes the preview; `look` sees the preview first. The box that says where the PDF went is
// answered, and must name the file written. Answers the PDF's text (pdftotext -layout), empty
// when no preview showed.
inline QString PrintThroughPreview(const std::function<void()>& print, const std::filesystem::path& file,
                                   const std::function<void(QWidget*)>& look = {}) {
  auto is_progress = [](QWidget* box) {
    return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr;
  };
  testing_support::BoxDriver files(
      [&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        dialog->selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog*>(dialog)->accept();
      },
      [](QWidget* box) { return qobject_cast<QFileDialog*>(box) == nullptr; });
  std::set<QWidget*> seen;
  const QString saved_at = QString::fromUtf8("El PDF se guardó en:");
  QString said;
  testing_support::BoxDriver previews(
      [&](QWidget* box) {
        if (testing_support::BoxText(box).startsWith(saved_at)) {
          said = testing_support::BoxText(box);
          box->close();
          return;
        }
        if (!seen.insert(box).second) return;
        if (look) look(box);
        QAction* pdf = box->findChild<QAction*>(QStringLiteral("XA_BMP_PDF24"));
        EXPECT_NE(pdf, nullptr) << "no PDF button in " << box->windowTitle().toStdString() << ": "
                                << testing_support::BoxText(box).toStdString();
        QTimer::singleShot(0, box, [box, pdf] {
          if (pdf != nullptr) pdf->trigger();
          box->close();
        });
      },
      [&](QWidget* box) { return qobject_cast<QFileDialog*>(box) != nullptr || is_progress(box); });
  print();
  if (seen.empty()) return QString();
  std::filesystem::path written = file;
  written += ".PDF";
  if (!std::filesystem::exists(written)) written.replace_extension(".pdf");
  EXPECT_EQ(said, saved_at + QStringLiteral("\r\n") + QString::fromStdString(written.string()));
  return testing_support::RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), QString::fromStdString(written.string()), QStringLiteral("-")});
}

}  // namespace funds_testing
