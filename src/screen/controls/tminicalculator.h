#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QPoint>

#include "screen/controls/calculator_engine.h"
#include "screen/forms/tform.h"

class QKeyEvent;
class QObject;
class TGlassBtn;

namespace kit {
class XLabel;
class XPanel;
}  // namespace kit

// The pop-up calculator: a small borderless window that a numeric edit opens with F9 while the
// setting lMiniCalc is on. It starts from the edit's value, computes with the keyboard or the
// mouse (the arithmetic is CalculatorEngine's), and on OK hands its displayed value back.
//
// Keys: digits, ".", ",", "+", "-", "*", "/", "=", "%" and "C" (clear all) work as the buttons;
// Enter is "=" and then OK, Delete clears the entry, Backspace takes back the last typed
// character. Enter, F12 and the OK button close with modal result 1; Esc and "OFF" close without a result. The arrow keys
// move the window 20 pixels (with Ctrl: to the edge of the screen); it can also be dragged from
// its background. The window never leaves the screen's work area. A caption too wide or too
// tall for its key at the desktop's fonts is drawn smaller, never cut.
//
// Use: make it with std::make_shared, set oParent2 (the xbase member) to the edit, call New with
// the main form as owner, SetDisplay(the edit's value), ShowModal, and on a result of 1 take
// nDisplay(). Calculate below does all of it.
//
// xbase members: nDisplay (number, read and write), nMemory (number, read only), cPicture (text,
// the display's picture, "999,999.99" by default); methods Process(cKey), SetDisplay(nDisplay).
class TMiniCalculator : public TForm {
 public:
  explicit TMiniCalculator(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~TMiniCalculator() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The calculator for `edit`, started from `value` and shown modally, when AppData's lMiniCalc
  // is on. Answers the displayed value when it closed with OK; nothing when it was closed without
  // a result or lMiniCalc is off.
  static std::optional<double> Calculate(kit::XControl& edit, double value);

  void CreateForm() override;
  // OnInitialize: places the window beside oParent2 (right of it by 15 pixels, three of its
  // heights below its top), binds the buttons' keys and shows the display.
  void FormInitialize();

  // nDisplay: stores the value, writes the display, answers the stored value.
  double SetDisplay(double nDisplay);
  double nDisplay() const { return engine_.display(); }
  // One calculator function (see CalculatorEngine::Process), and the clipboard's: "Copy" puts
  // the display on the clipboard, "Paste" takes a number from it when it holds text.
  void Process(std::string_view cKey);
  // The click handler of every button: "OFF" closes without a result, "CE" clears the entry,
  // a one-character caption performs its function; OK ends through its modal result.
  void ButtonClick(kit::XControl& oSender);

  // The window's keys; each answers 0 (handled). F12 clicks OK, Esc closes without a result,
  // anything else goes to KeyPress.
  int WMKeyDown(const QKeyEvent& event);
  int WMKeyUp(const QKeyEvent& event);
  // With a button focused, Enter and the arrow keys go to KeyPress and are consumed (answers
  // true); other keys keep the button's own handling.
  bool ButtonKeyDown(const QKeyEvent& event);
  // One key pressed (`press`) or released: its button looks pushed while it is down, and the
  // press performs its function or moves the window.
  void KeyPress(const QKeyEvent& event, bool press);

  const CalculatorEngine& engine() const { return engine_; }
  CalculatorEngine& engine() { return engine_; }
  // The display's text and the memory indicator, as shown.
  QString display_text() const;
  QString memory_text() const;
  TGlassBtn* ok_button() const { return oOk.get(); }
  TGlassBtn* off_button() const { return oOff.get(); }
  // The buttons in the order 0 to 9, ".", C, CE, %, +, -, *, /, = (oKeys).
  const std::vector<TGlassBtn*>& keys() const { return oKeys; }

  // Window dragging, from a press on the background: `global` is the pointer in screen
  // coordinates. The window follows the pointer but stays inside the work area.
  void DragStart(QPoint global);
  void DragMove(QPoint global);
  void DragEnd();
  // Where the window goes when it is shown (set by FormInitialize; ShowModal would centre it).
  void ApplyPlacement();

 private:
  std::shared_ptr<TGlassBtn> MakeButton(kit::XPanel& panel, const char* caption, int left, int top, int width,
                                        int height);
  void ShowDisplay();
  void MoveWithin(QPoint top_left);

  CalculatorEngine engine_;
  std::shared_ptr<kit::XPanel> oPDisplay, oPOperators, oPNumbers, oPControl, oBevel1;
  std::shared_ptr<TGlassBtn> o7, o4, o1, o0, o8, o5, o2, oDot, o9, o6, o3, oPercent, oClear, oAdd, oMultiply,
      oClearEntry, oSubtract, oDivide, oEqual;
  std::shared_ptr<kit::XLabel> oDisplay;
  std::shared_ptr<TGlassBtn> oOff;
  std::shared_ptr<kit::XLabel> oMemory;
  std::shared_ptr<TGlassBtn> oOk;
  std::vector<TGlassBtn*> oKeys;
  QObject* key_filter_ = nullptr;  // owned by the window
  std::optional<QPoint> placement_;
  std::optional<QPoint> drag_offset_;
};
