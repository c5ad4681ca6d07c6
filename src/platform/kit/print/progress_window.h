#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "platform/kit/forms/x_form.h"

class QLabel;
class QTimer;
class QWidget;

namespace kit {

class XControl;

// The small window that long print jobs show (a report run, a PDF file, a spreadsheet export, a
// document written through a PDF printer): a fixed dialog of 354 x 156 captioned `caption`,
// owned by `owner` (may be null), modal to the application while it shows, with a group box
// holding a picture, "Documento:" and the document's name, optionally "Página actual:" and the
// page number, and a stop button.
//
// The button runs `stop` (what stopping means is the caller's: a flag that ends the run, or
// nothing) and then closes the window. Closing it never ends anything by itself.
//
// Only one such window shows at a time: one opened while another shows (or waits to show, see
// ShowAfter) stays hidden, so a writing nested in a run that already has its window adds no second
// one. The window is built when it first shows (or is asked for): a nested one, or one whose job
// ended before its delay, builds nothing. When it closes, the window (and MDI child) that had the
// focus when it showed has it again.
class ProgressWindow {
 public:
  struct Texts {
    QString group;     // "Imprimiendo"
    QString document;  // "Documento:"
    QString page;      // "Página actual:"; empty: no page line
    QString stop;      // "Parar impresión"
  };
  // The kit's captions in the user's language, without a page line.
  static Texts StandardTexts();

  ProgressWindow(const std::shared_ptr<XControl>& owner, const QString& caption, const QString& picture,
                 const QString& document, const Texts& texts, std::function<void()> stop = {});
  // Closes the window.
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows the window (unless another one shows), usable even while its owner is disabled for
  // the run, and lets pending events run once.
  void Show();
  // Shows the window only once `delay` has passed and the job still runs: when events run after
  // that (the job lets them run between pages, or waits with them running). A job that ends
  // sooner shows and builds no window; meanwhile the window counts as shown for the nesting.
  // While another modal window (a box the job shows) has the input, the window waits for it.
  void ShowAfter(std::chrono::milliseconds delay);
  // The page number, with thousands separators.
  void SetPage(int page);
  // Closes the window (or drops a delayed showing); a later Show shows it again.
  void Close();
  // Whether the window shows now.
  bool visible() const;
  XForm& form() const;
  QWidget* widget() const;

 private:
  void Build() const;
  void Reveal();

  std::weak_ptr<XControl> owner_;
  QString caption_;
  QString picture_;
  QString document_;
  Texts texts_;
  std::function<void()> stop_;
  QString page_text_;  // the last page set
  mutable std::shared_ptr<XForm> form_;
  mutable QPointer<QLabel> page_;
  std::optional<FocusReturn> focus_return_;
  std::unique_ptr<QTimer> delay_;  // a showing that waits for ShowAfter's delay
  bool nested_ = false;   // another window showed when this one was to show
  bool counted_ = false;  // this window showed (or waits to) and is counted among the shown ones
};

}  // namespace kit
