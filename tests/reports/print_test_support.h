#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "platform/kit/print/printer_catalogue.h"

namespace testing_support {

// Printers that write PDF files: each name prints into "<folder>/<name>.pdf" through Qt's own
// PDF output (no print scheduler). A name listed in `broken` opens a device whose file cannot be
// written.
class FilePrinters final : public kit::PrinterCatalogue {
 public:
  FilePrinters(std::filesystem::path folder, QStringList names, QString default_name = QString(),
               QStringList broken = {})
      : folder_(std::move(folder)), names_(std::move(names)), default_(std::move(default_name)),
        broken_(std::move(broken)) {}

  QStringList Names() const override { return names_; }
  QString DefaultName() const override { return default_; }
  std::unique_ptr<QPrinter> Open(const QString& name) const override {
    if (!names_.contains(name)) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setFullPage(true);
    const std::filesystem::path file =
        broken_.contains(name) ? folder_ / "no-such-folder" / "x" / "out.pdf" : OutputOf(name);
    printer->setOutputFileName(QString::fromStdString(file.string()));
    return printer;
  }
  std::filesystem::path OutputOf(const QString& name) const { return folder_ / (name.toStdString() + ".pdf"); }

 private:
  std::filesystem::path folder_;
  QStringList names_;
  QString default_;
  QStringList broken_;
};

// Puts the file printers in place for one test and the installed ones back after it.
class FilePrintersInPlace {
 public:
  explicit FilePrintersInPlace(std::unique_ptr<FilePrinters> printers) : printers_(printers.get()) {
    kit::SetPrinterCatalogue(std::move(printers));
  }
  ~FilePrintersInPlace() { kit::SetPrinterCatalogue(nullptr); }
  FilePrintersInPlace(const FilePrintersInPlace&) = delete;
  FilePrintersInPlace& operator=(const FilePrintersInPlace&) = delete;
  const FilePrinters& printers() const { return *printers_; }

 private:
  const FilePrinters* printers_;
};

// A word of a PDF page as poppler's pdftotext -bbox finds it, in points from the page's top left.
struct PdfWord {
  QString text;
  double x_min = 0;
  double y_min = 0;
  double x_max = 0;
  double y_max = 0;
};

inline QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The words of every page, page by page.
inline std::vector<std::vector<PdfWord>> PdfWords(const std::filesystem::path& file) {
  const QString html = RunTool(QStringLiteral("pdftotext"),
                               {QStringLiteral("-bbox"), QString::fromStdString(file.string()), QStringLiteral("-")});
  std::vector<std::vector<PdfWord>> pages;
  static const QRegularExpression kItem(
      QString::fromUtf8(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  for (auto match = kItem.globalMatch(html); match.hasNext();) {
    const QRegularExpressionMatch item = match.next();
    if (item.captured(0).startsWith(QStringLiteral("<page"))) {
      pages.emplace_back();
      continue;
    }
    if (pages.empty()) continue;
    QString text = item.captured(5);
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    pages.back().push_back(
        {text, item.captured(1).toDouble(), item.captured(2).toDouble(), item.captured(3).toDouble(),
         item.captured(4).toDouble()});
  }
  return pages;
}

// What pdfinfo says under `field` ("Pages", "Title", "Creator", "Page size").
inline QString PdfInfo(const std::filesystem::path& file, const QString& field) {
  const QString info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(file.string())});
  for (const QString& line : info.split(QLatin1Char('\n'))) {
    if (line.startsWith(field + QLatin1Char(':'))) return line.mid(field.size() + 1).trimmed();
  }
  return {};
}

}  // namespace testing_support
