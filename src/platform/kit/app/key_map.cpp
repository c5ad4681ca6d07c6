/*
 * Translates between Windows virtual-key codes and Qt keys through one table of named keys. An
 * alias table is used only in the Qt-to-Windows direction. Letters and digits pass through as
 * their ASCII codes both ways. VirtualKeyFromEvent builds on VirtualKeyFromQtKey and adds the
 * Ctrl, Shift and Alt flags from the same event.
 */
#include "platform/kit/app/key_map.h"

#include <array>

#include <QKeyEvent>

namespace kit {
namespace {

// Each virtual key has one row, so QtKeyFromVirtualKey's first match is its only one. Key_Plus and
// Key_Minus each have two rows, told apart by the keypad flag.
constexpr std::array kMappings = {
    VirtualKeyMapping{VK_BACK, Qt::Key_Backspace, false},
    VirtualKeyMapping{VK_TAB, Qt::Key_Tab, false},
    VirtualKeyMapping{VK_RETURN, Qt::Key_Return, false},
    VirtualKeyMapping{VK_SHIFT, Qt::Key_Shift, false},
    VirtualKeyMapping{VK_CONTROL, Qt::Key_Control, false},
    VirtualKeyMapping{VK_MENU, Qt::Key_Alt, false},
    VirtualKeyMapping{VK_ESCAPE, Qt::Key_Escape, false},
    VirtualKeyMapping{VK_SPACE, Qt::Key_Space, false},
    VirtualKeyMapping{VK_PRIOR, Qt::Key_PageUp, false},
    VirtualKeyMapping{VK_NEXT, Qt::Key_PageDown, false},
    VirtualKeyMapping{VK_END, Qt::Key_End, false},
    VirtualKeyMapping{VK_HOME, Qt::Key_Home, false},
    VirtualKeyMapping{VK_LEFT, Qt::Key_Left, false},
    VirtualKeyMapping{VK_UP, Qt::Key_Up, false},
    VirtualKeyMapping{VK_RIGHT, Qt::Key_Right, false},
    VirtualKeyMapping{VK_DOWN, Qt::Key_Down, false},
    VirtualKeyMapping{VK_INSERT, Qt::Key_Insert, false},
    VirtualKeyMapping{VK_DELETE, Qt::Key_Delete, false},
    VirtualKeyMapping{VK_ADD, Qt::Key_Plus, true},
    VirtualKeyMapping{VK_SUBTRACT, Qt::Key_Minus, true},
    VirtualKeyMapping{VK_F1, Qt::Key_F1, false},
    VirtualKeyMapping{VK_F2, Qt::Key_F2, false},
    VirtualKeyMapping{VK_F3, Qt::Key_F3, false},
    VirtualKeyMapping{VK_F4, Qt::Key_F4, false},
    VirtualKeyMapping{VK_F5, Qt::Key_F5, false},
    VirtualKeyMapping{VK_F6, Qt::Key_F6, false},
    VirtualKeyMapping{VK_F7, Qt::Key_F7, false},
    VirtualKeyMapping{VK_F8, Qt::Key_F8, false},
    VirtualKeyMapping{VK_F9, Qt::Key_F9, false},
    VirtualKeyMapping{VK_F10, Qt::Key_F10, false},
    VirtualKeyMapping{VK_F11, Qt::Key_F11, false},
    VirtualKeyMapping{VK_F12, Qt::Key_F12, false},
    VirtualKeyMapping{VK_OEM_PLUS, Qt::Key_Plus, false},
    VirtualKeyMapping{VK_OEM_MINUS, Qt::Key_Minus, false},
};

// Qt keys that Windows reports under another key's code; see the header.
struct Alias {
  Qt::Key qt_key;
  int virtual_key;
};
// Searched only by VirtualKeyFromQtKey, after the table; QtKeyFromVirtualKey never yields these Qt
// keys (VK_RETURN gives Key_Return, not Key_Enter).
constexpr std::array kAliases = {
    Alias{Qt::Key_Enter, VK_RETURN},
    Alias{Qt::Key_Backtab, VK_TAB},
    Alias{Qt::Key_Equal, VK_OEM_PLUS},
    Alias{Qt::Key_Underscore, VK_OEM_MINUS},
};

}  // namespace

std::span<const VirtualKeyMapping> VirtualKeyMappings() { return kMappings; }

QKeyCombination QtKeyFromVirtualKey(int virtual_key) {
  for (const VirtualKeyMapping& mapping : kMappings) {
    if (mapping.virtual_key != virtual_key) continue;
    // VK_ADD becomes Keypad+Key_Plus, while VK_OEM_PLUS becomes plain Key_Plus, so a shortcut
    // built from either matches only its own key.
    return mapping.keypad ? QKeyCombination(Qt::KeypadModifier, mapping.qt_key) : QKeyCombination(mapping.qt_key);
  }
  // Qt numbers letters and digits by their ASCII codes, as Windows does.
  if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9')) {
    // 'T' (0x54) becomes Qt::Key_T, whose value is also 0x54.
    return QKeyCombination(static_cast<Qt::Key>(virtual_key));
  }
  // Any other code, a keypad digit's among them, has no Qt key here.
  return QKeyCombination(Qt::Key_unknown);
}

int VirtualKeyFromQtKey(int qt_key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  // An exact row first, so that keypad "+" is VK_ADD and the main "+" VK_OEM_PLUS; then any row of
  // the key, for the keypad's navigation keys.
  for (const VirtualKeyMapping& mapping : kMappings) {
    if (mapping.qt_key == qt_key && mapping.keypad == keypad) return mapping.virtual_key;
  }
  for (const VirtualKeyMapping& mapping : kMappings) {
    if (mapping.qt_key == qt_key) return mapping.virtual_key;
  }
  // Key_Enter, which Qt reports with the keypad modifier, finds no table row and becomes VK_RETURN
  // here.
  for (const Alias& alias : kAliases) {
    if (alias.qt_key == qt_key) return alias.virtual_key;
  }
  // Qt reports letters as Key_A to Key_Z whatever the case, and those equal 'A' to 'Z'; a keypad 5
  // arrives as Key_5 and answers 0x35, the main digit's code.
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) return qt_key;
  return 0;
}

VirtualKeyPress VirtualKeyFromEvent(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  VirtualKeyPress press;
  // Shift+Tab arrives as Key_Backtab with Shift held, so it gives VK_TAB with shift set.
  press.virtual_key = VirtualKeyFromQtKey(event.key(), modifiers);
  press.ctrl = modifiers.testFlag(Qt::ControlModifier);
  press.shift = modifiers.testFlag(Qt::ShiftModifier);
  press.alt = modifiers.testFlag(Qt::AltModifier);
  return press;
}

}  // namespace kit
