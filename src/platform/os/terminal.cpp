#include "platform/os/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace os {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool ReadInputLine(std::string_view prompt, bool hide_typing, std::string& line) {
  const bool terminal = StandardInputIsTerminal();
  termios saved{};
  bool echo_off = false;
  if (terminal) {
    std::fwrite(prompt.data(), 1, prompt.size(), stderr);
    std::fflush(stderr);
    if (hide_typing && tcgetattr(STDIN_FILENO, &saved) == 0) {
      termios quiet = saved;
      quiet.c_lflag &= ~tcflag_t(ECHO);
      echo_off = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
  }
  line.clear();
  const bool read = static_cast<bool>(std::getline(std::cin, line)) || !line.empty();
  if (echo_off) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return read;
}

}  // namespace os
