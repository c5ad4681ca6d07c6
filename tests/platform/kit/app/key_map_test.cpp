/*
 * Checks the translation between Windows virtual-key codes and Qt keys in both directions, and the
 * conversion of a Qt key event into the code and modifier flags that a Windows-style handler
 * receives. The first test pairs each code with a Qt key and a keypad flag. The second builds key
 * events that carry no native key code, so every result there must come from the Qt key and
 * modifiers alone.
 */
#include "platform/kit/app/key_map.h"

#include <QInputDevice>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace kit {
namespace {

// The codes are those of the Windows virtual-key list.
TEST(KeyMapTest, VirtualKeysTranslateToQtKeysAndBack) {
  struct Case {
    int constant;
    int windows_code;
    Qt::Key qt_key;
    bool keypad;
  };
  const Case cases[] = {
      {VK_F2, 0x71, Qt::Key_F2, false},         {VK_F3, 0x72, Qt::Key_F3, false},
      {VK_F5, 0x74, Qt::Key_F5, false},         {VK_F9, 0x78, Qt::Key_F9, false},
      {VK_F11, 0x7A, Qt::Key_F11, false},       {VK_F12, 0x7B, Qt::Key_F12, false},
      {VK_UP, 0x26, Qt::Key_Up, false},         {VK_DOWN, 0x28, Qt::Key_Down, false},
      {VK_LEFT, 0x25, Qt::Key_Left, false},     {VK_RIGHT, 0x27, Qt::Key_Right, false},
      {VK_RETURN, 0x0D, Qt::Key_Return, false}, {VK_ESCAPE, 0x1B, Qt::Key_Escape, false},
      {VK_ADD, 0x6B, Qt::Key_Plus, true},       {VK_SUBTRACT, 0x6D, Qt::Key_Minus, true},
      {VK_OEM_PLUS, 0xBB, Qt::Key_Plus, false}, {VK_OEM_MINUS, 0xBD, Qt::Key_Minus, false},
      {VK_TAB, 0x09, Qt::Key_Tab, false},       {VK_DELETE, 0x2E, Qt::Key_Delete, false},
      {VK_INSERT, 0x2D, Qt::Key_Insert, false}, {VK_HOME, 0x24, Qt::Key_Home, false},
      {VK_END, 0x23, Qt::Key_End, false},       {VK_PRIOR, 0x21, Qt::Key_PageUp, false},
      {VK_NEXT, 0x22, Qt::Key_PageDown, false}, {VK_BACK, 0x08, Qt::Key_Backspace, false},
      {VK_SPACE, 0x20, Qt::Key_Space, false},   {'T', 0x54, Qt::Key_T, false},
      {'N', 0x4E, Qt::Key_N, false},            {'7', 0x37, Qt::Key_7, false},
  };
  for (const Case& test : cases) {
    // The named constant must equal the literal code, so a wrong constant fails here before the
    // round trip is checked.
    EXPECT_EQ(test.constant, test.windows_code);
    // Keypad plus (0x6B) and main plus (0xBB) both become Qt::Key_Plus, and only the keypad
    // modifier tells them apart, so the modifier is part of the expected key and of the reverse
    // lookup.
    Qt::KeyboardModifiers modifiers = test.keypad ? Qt::KeypadModifier : Qt::NoModifier;
    EXPECT_EQ(QtKeyFromVirtualKey(test.windows_code), QKeyCombination(modifiers, test.qt_key)) << test.windows_code;
    EXPECT_EQ(VirtualKeyFromQtKey(test.qt_key, modifiers), test.windows_code) << test.windows_code;
  }
  // A code with no entry, such as 0xFE, yields Qt::Key_unknown.
  EXPECT_EQ(QtKeyFromVirtualKey(0xFE).key(), Qt::Key_unknown);
}

TEST(KeyMapTest, KeyEventsBecomeWhatAWindowsHandlerReceives) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The code, then the flags for Control, Shift and Alt in that order, as the Ctrl+Shift+N and
    // Alt+F12 rows show.
    VirtualKeyPress expected;
  };
  const Case cases[] = {
      {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, {0x54, true, false, false}},
      {"Ctrl+Shift+N", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, {0x4E, true, true, false}},
      {"Ctrl and keypad plus", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, {0x6B, true, false, false}},
      {"Ctrl and main plus", Qt::Key_Plus, Qt::ControlModifier, {0xBB, true, false, false}},
      {"Ctrl and the US = key", Qt::Key_Equal, Qt::ControlModifier, {0xBB, true, false, false}},
      {"Ctrl and keypad minus", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, {0x6D, true, false, false}},
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, {0x09, false, true, false}},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, {0x0D, false, false, false}},
      {"keypad Home", Qt::Key_Home, Qt::KeypadModifier, {0x24, false, false, false}},
      {"Alt+F12", Qt::Key_F12, Qt::AltModifier, {0x7B, false, false, true}},
      {"a key with no code", Qt::Key_Ntilde, Qt::NoModifier, {0, false, false, false}},
  };
  // A keyboard of the test's own: without an application, Qt would make one that nothing owns.
  QInputDevice keyboard("test keyboard", 1, QInputDevice::DeviceType::Keyboard);
  for (const Case& test : cases) {
    // The native scan code, virtual key and modifiers are all zero, so the translation cannot read
    // them. Shift+Tab arrives as Key_Backtab yet gives 0x09, Key_Equal gives 0xBB like main plus,
    // and a key with no code gives all zeros.
    QKeyEvent event(QEvent::KeyPress, test.key, test.modifiers, 0, 0, 0, QString(), false, 1, &keyboard);
    EXPECT_EQ(VirtualKeyFromEvent(event), test.expected) << test.name;
  }
}

}  // namespace
}  // namespace kit
