#pragma once

// Reading the fund window's "Imprimir Vista" and "Vista a Excel" back (pdftotext's word boxes,
// openpyxl) against what its grid shows.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDate>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include "funds/tfondosfijos.h"
#include "platform/kit/sheet/workbook.h"
#include "reports/print_test_support.h"
#include "screen/controls/tglassbtn.h"
#include "screen/forms/toptionitem.h"
#include "screen/grids/tdbbrowse.h"
#include "support/modal_boxes.h"
#include "support/workbook_probe.h"

namespace funds_testing {

// What the grid shows: per row, the trimmed text of each column from `first` (0-based); the
// picture columns "St" and "V", the first two, show images: the state each image stands for.
inline std::vector<std::vector<QString>> GridTexts(TFondosFijos& window, size_t first) {
  QAbstractItemModel* model = window.oDBBrowse1->view()->model();
  const auto& columns = window.oDBBrowse1->aCols();
  std::vector<std::vector<QString>> rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    rows.emplace_back();
    for (int column = int(first); column < model->columnCount(); ++column) {
      const auto& shown = columns[size_t(column)];
      if (shown->lImageValue) {
        const int image = window.oDBBrowse1->CellLook(uint64_t(row), column + 1).image;
        rows.back().push_back(image >= 1 && size_t(image) <= shown->image_texts.size() ? shown->image_texts[size_t(image) - 1]
                                                                                     : QString());
        continue;
      }
      rows.back().push_back(model->index(row, column).data().toString().trimmed());
    }
  }
  return rows;
}
inline std::vector<QString> GridHeaders(TFondosFijos& window, size_t first) {
  std::vector<QString> headers;
  for (size_t column = first; column < window.oDBBrowse1->aCols().size(); ++column) {
    headers.push_back(window.oDBBrowse1->aCols()[column]->cHeader);
  }
  return headers;
}

// "Imprimir Vista" as a user prints it to the PDF `name` of the PDF folder: "Generar PDF" ticked,
// the name typed over the one proposed, "Imprimir" clicked, and the box that says where the PDF
// went answered (it must name the file). The preview's other boxes are left to the caller.
inline void PrintViewToPdf(TFondosFijos& window, const QString& name) {
  bool clicked = false;
  QString said;
  testing_support::BoxDriver driver(
      [&](QWidget* box) {
        if (testing_support::BoxText(box).startsWith(QString::fromUtf8("El PDF se guardó en:"))) {
          said = testing_support::BoxText(box);
          box->close();
          return;
        }
        if (box->windowTitle() != QString::fromUtf8("Impresión de Vista") || clicked) return;
        clicked = true;
        for (auto* check : box->findChildren<QCheckBox*>()) {
          if (check->text() == QStringLiteral("Generar PDF")) check->click();
        }
        // The name takes the focus when "Generar PDF" is ticked.
        if (auto* edit = qobject_cast<QLineEdit*>(box->focusWidget())) edit->setText(name);
        QTimer::singleShot(0, box, [box] { testing_support::Click(box, QStringLiteral("Imprimir")); });
      },
      [](QWidget* box) { return testing_support::Button(box, QString::fromUtf8("Parar impresión")) != nullptr; });
  window.oMnntoQPrintItem->Click();
  EXPECT_TRUE(said.endsWith(QStringLiteral("/") + name + QStringLiteral(".PDF"))) << said.toStdString();
}

// "Vista a Excel" as a user exports: "Exportar" clicked in its dialog.
inline void ExportViewToWorkbook(TFondosFijos& window) {
  testing_support::BoxDriver driver([](QWidget* box) {
    if (box->windowTitle() != QStringLiteral("Exportar datos a Excel")) return;
    QTimer::singleShot(0, box, [box] { testing_support::Click(box, QStringLiteral("Exportar")); });
  });
  window.oMnntoQExcelItem->Click();
}

// What disagrees between the first page of the grid's printout and the grid (`headers` and
// `rows` of every visible column, the picture columns included): each row's printed line holds
// the grid's texts in the grid's order (the titles' line the titles), and every column's words
// keep within a band of their own, left to right, as no value cut by its box would. Empty when
// they agree.
inline std::vector<std::string> PrintedViewFaults(const std::filesystem::path& pdf, const std::vector<QString>& headers,
                                                  const std::vector<std::vector<QString>>& rows) {
  using testing_support::PdfWord;
  std::vector<std::string> faults;
  const auto pages = testing_support::PdfWords(pdf);
  if (pages.empty()) return {"sin páginas"};
  const std::vector<PdfWord>& words = pages.front();
  auto line_at = [&words](double top) {
    std::vector<PdfWord> line;
    for (const PdfWord& word : words) {
      if (std::abs(word.y_min - top) < 1.0) line.push_back(word);
    }
    std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.x_min < b.x_min; });
    return line;
  };
  std::vector<std::pair<double, double>> bands(headers.size(), {1e9, -1e9});
  auto match = [&](const std::vector<PdfWord>& line, const std::vector<QString>& texts, const std::string& what) {
    size_t at = 0;
    for (size_t column = 0; column < texts.size(); ++column) {
      for (const QString& part : texts[column].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (at >= line.size()) {
          faults.push_back(what + ": falta '" + part.toStdString() + "'");
          return;
        }
        if (line[at].text != part) {
          faults.push_back(what + ", " + headers[column].toStdString() + ": '" + line[at].text.toStdString() +
                           "' en lugar de '" + part.toStdString() + "'");
        }
        bands[column].first = std::min(bands[column].first, line[at].x_min);
        bands[column].second = std::max(bands[column].second, line[at].x_max);
        ++at;
      }
    }
    if (at != line.size()) faults.push_back(what + ": sobran palabras");
  };
  const auto titles = std::find_if(words.begin(), words.end(), [&](const PdfWord& word) {
    return word.text == headers.back().split(QLatin1Char(' ')).front();
  });
  if (titles == words.end()) return {"sin títulos"};
  match(line_at(titles->y_min), headers, "títulos");
  // The rows' lines, down the page: those that start with the first row's first text column.
  std::vector<double> tops;
  for (const PdfWord& word : words) {
    if (word.y_min > titles->y_max && word.text == rows.front()[2].split(QLatin1Char(' ')).front() &&
        std::none_of(tops.begin(), tops.end(), [&](double top) { return std::abs(top - word.y_min) < 1.0; })) {
      tops.push_back(word.y_min);
    }
  }
  std::sort(tops.begin(), tops.end());
  if (tops.size() != rows.size()) faults.push_back(std::to_string(tops.size()) + " renglones impresos");
  for (size_t row = 0; row < std::min(tops.size(), rows.size()); ++row) {
    match(line_at(tops[row]), rows[row], "renglón " + std::to_string(row + 1));
  }
  for (size_t column = 1; column < bands.size(); ++column) {
    if (bands[column - 1].second >= bands[column].first) {
      faults.push_back("se enciman " + headers[column - 1].toStdString() + " y " + headers[column].toStdString());
    }
  }
  return faults;
}

// A date openpyxl read ("2026-12-15T00:00:00") as the fund window's grid writes it: "15-Dic-2026".
inline QString GridDateText(const QString& iso) {
  static const char* const kMonths[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                        "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
  const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
  if (!date.isValid()) return QStringLiteral("fecha no válida ") + iso;
  return QStringLiteral("%1-%2-%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(kMonths[date.month() - 1]))
      .arg(date.year());
}

// What disagrees between a grid's workbook and the grid (`headers` and `rows` of the exported
// columns): the titles in row 4 from column A, one sheet row per grid row from row 5 holding the
// grid's texts, a number to the cent of what the grid shows, a date cell (shown dd/mm/yyyy) of
// the day the grid shows, nothing beyond the grid's columns.
inline std::vector<std::string> WorkbookViewFaults(const QString& path, const std::vector<QString>& headers,
                                                   const std::vector<std::vector<QString>>& rows) {
  std::vector<std::string> faults;
  const QJsonObject cells = testing_support::ProbeWorkbook(path)["cells"].toObject();
  auto found = [&cells](int column, int row) {
    return cells[QString::fromStdString(kit::sheet::ColumnLetters(column) + std::to_string(row))].toObject();
  };
  auto cell = [&found](int column, int row) -> QJsonValue { return found(column, row).value(QStringLiteral("v")); };
  for (size_t column = 0; column < headers.size(); ++column) {
    const std::string name = headers[column].toStdString();
    if (cell(int(column) + 1, 4).toString() != headers[column]) faults.push_back("sin título " + name);
    for (size_t row = 0; row < rows.size(); ++row) {
      const QJsonObject read_cell = found(int(column) + 1, int(row) + 5);
      const QJsonValue value = read_cell.value(QStringLiteral("v"));
      const QString shown = rows[row][column];
      if (read_cell[QStringLiteral("t")].toString() == QStringLiteral("d")) {
        const QString format = read_cell[QStringLiteral("fmt")].toString();
        if (format != QStringLiteral("dd/mm/yyyy")) faults.push_back(name + ": formato " + format.toStdString());
        if (GridDateText(value.toString()) != shown) {
          faults.push_back(name + " " + std::to_string(row + 1) + ": " + value.toString().toStdString() +
                           " en lugar de '" + shown.toStdString() + "'");
        }
        continue;
      }
      const QString read = value.isDouble() ? QString::number(value.toDouble(), 'f', 2) : value.toString();
      if (read != (value.isDouble() ? QString(shown).remove(QLatin1Char(',')) : shown)) {
        faults.push_back(name + " " + std::to_string(row + 1) + ": '" + read.toStdString() + "' en lugar de '" +
                         shown.toStdString() + "'");
      }
    }
  }
  const QJsonValue beyond = cell(int(headers.size()) + 1, 5);
  if (beyond.isString() || beyond.isDouble()) faults.push_back("una columna de más");
  if (cell(1, int(rows.size()) + 5).isString()) faults.push_back("un renglón de más");
  return faults;
}

}  // namespace funds_testing
