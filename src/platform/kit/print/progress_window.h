#pragma once

#include <functional>
#include <memory>

#include <QString>

namespace kit {

class XForm;

// The small window that shows while a document is printed or written to a PDF file: the group
// "Imprimiendo" with the PDF picture, "Documento:" and the document's name, and the button
// "Parar impresión" (the kit's captions), in a fixed dialog frame captioned `caption`, owned by
// `owner` (may be null) and modal to the application while it shows.
//
// The button runs `stop` (what stopping means is the caller's: a flag that ends the run, or
// nothing) and then closes the window. Closing it never ends anything by itself.
//
// Only one such window shows at a time: one opened while another shows stays hidden, so a
// writing nested in a run that already shows its window adds no second one.
class PdfProgressWindow {
 public:
  PdfProgressWindow(XForm* owner, const QString& caption, const QString& document, std::function<void()> stop = {});
  // Closes the window.
  ~PdfProgressWindow();
  PdfProgressWindow(const PdfProgressWindow&) = delete;
  PdfProgressWindow& operator=(const PdfProgressWindow&) = delete;

  // Shows the window (unless another one shows) and lets pending events run once.
  void Show();
  // Closes the window; a later Show shows it again.
  void Close();
  // Whether the window shows now.
  bool visible() const;
  XForm& form() const { return *form_; }

 private:
  std::shared_ptr<XForm> form_;
  bool nested_ = false;   // another window showed when this one was to show
  bool counted_ = false;  // this window showed and is counted among the shown ones
};

}  // namespace kit
