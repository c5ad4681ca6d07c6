#pragma once

#include <span>

#include <QKeyCombination>

class QKeyEvent;

namespace kit {

// The Windows virtual-key codes that the system's key handlers test, under the names Windows gives
// them, and their translation to and from Qt's keys. Letters and digits are their own codes: 'T'
// is 0x54, '0' is 0x30.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;  // Page Up
inline constexpr int VK_NEXT = 0x22;   // Page Down
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_ADD = 0x6B;       // "+" of the numeric keypad
inline constexpr int VK_SUBTRACT = 0x6D;  // "-" of the numeric keypad
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_OEM_PLUS = 0xBB;   // the "+" key of the main keyboard, whatever the layout
inline constexpr int VK_OEM_MINUS = 0xBD;  // the "-" key of the main keyboard, whatever the layout

// One row of the translation: the virtual key, the Qt key, and whether Qt reports it with
// Qt::KeypadModifier (the keypad's "+" and "-" are other keys to Windows than the main ones).
struct VirtualKeyMapping {
  int virtual_key;
  Qt::Key qt_key;
  bool keypad;
};

// Every named key, one row each (letters and digits are not listed; they map by their code).
std::span<const VirtualKeyMapping> VirtualKeyMappings();

// The Qt key of a virtual key, with Qt::KeypadModifier for VK_ADD and VK_SUBTRACT, ready for a
// shortcut; Qt::Key_unknown for a code the table does not know.
QKeyCombination QtKeyFromVirtualKey(int virtual_key);

// The virtual key of a Qt key, or 0. Beyond the table's rows: Enter of the keypad is VK_RETURN,
// Shift+Tab (Qt's Backtab) is VK_TAB, "=" and "_" are VK_OEM_PLUS and VK_OEM_MINUS (the keys that
// carry them on a US keyboard), the keypad's navigation keys and digits are the main ones.
int VirtualKeyFromQtKey(int qt_key, Qt::KeyboardModifiers modifiers = {});

// A key press the way a Windows key handler receives it.
struct VirtualKeyPress {
  int virtual_key = 0;  // 0 when the key has no virtual key here
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool operator==(const VirtualKeyPress&) const = default;
};

VirtualKeyPress VirtualKeyFromEvent(const QKeyEvent& event);

}  // namespace kit
