#pragma once

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "platform/kit/report/report_surface.h"

class QLabel;
class QWidget;

namespace kit {

class XControl;
class XForm;

// The small window that long print jobs show (a report run, a PDF file, a spreadsheet export):
// child of `parent`, centred, 354 x 156, captioned with the application's title, with a group
// box holding a picture, "Documento:" and the job title, optionally "Página actual:" and the page
// number, and a stop button. What the button does is the caller's: it is `on_stop`.
class PrintProgressWindow {
 public:
  struct Texts {
    QString group;      // "Imprimiendo"
    QString document;   // "Documento:"
    QString page;       // "Página actual:"; empty: no page line
    QString stop;       // "Parar impresión"
  };
  // The preview's texts, in the user's language.
  static Texts StandardTexts();

  PrintProgressWindow(const std::shared_ptr<XControl>& parent, const QString& picture, const QString& job_title,
                      const Texts& texts, std::function<void()> on_stop);
  ~PrintProgressWindow();
  PrintProgressWindow(const PrintProgressWindow&) = delete;
  PrintProgressWindow& operator=(const PrintProgressWindow&) = delete;

  void Show();
  // The page number, with thousands separators ("999,999" trimmed).
  void SetPage(int page);
  void Close();
  QWidget* widget() const;

 private:
  std::shared_ptr<XForm> form_;
  QPointer<QLabel> page_;
};

// A report's progress over that window: while open, the parent window is disabled (its state
// comes back when it closes) and pending events run at most every 50 ms between rows.
std::unique_ptr<ReportProgress> MakeWindowProgress(const std::shared_ptr<XControl>& parent, const QString& picture,
                                                   std::function<void()> on_stop);

}  // namespace kit
