/*
 * Turns the argument list into a CommandLineAnswer without touching any window, and reads the
 * debug environment switch.
 */
#include "shell/command_line.h"

#include <string_view>

#include "shell/version_info.h"

namespace shell {
namespace {

constexpr std::string_view kProgramUsage =
    "Uso: fondofijo [--help | --version]\n"
    "\n"
    "Gestión del fondo fijo de caja chica. Sin argumentos abre el programa, que necesita una\n"
    "pantalla gráfica; su carpeta es $FONDOFIJO_HOME, o ~/FondoFijo.\n"
    "\n"
    "  --help, -h     muestra esta ayuda\n"
    "  --version, -v  muestra la versión\n"
    "\n"
    "Variables de entorno:\n"
    "  FONDOFIJO_DEBUG=1             escribe las líneas de diagnóstico en la salida de errores\n"
    "  FONDOFIJO_DEBUG_FILE=ARCHIVO  las añade al ARCHIVO (en lugar de la salida de errores)\n"
    "\n"
    "Para crear un usuario o cambiar su clave desde una terminal: fondofijo-usuario --help\n";

}  // namespace

CommandLineAnswer ReadCommandLine(const std::vector<std::string>& args) {
  CommandLineAnswer answer;
  // With no arguments the defaults stand: start, exit code 0, and no output.
  if (args.empty()) return answer;
  answer.start = false;
  const std::string& first = args.front();
  if (args.size() == 1 && (first == "--help" || first == "-h")) {
    answer.out = kProgramUsage;
  } else if (args.size() == 1 && (first == "--version" || first == "-v")) {
    answer.out = std::string(version_info::kProduct) + " " + version_info::kVersion + "\n";
  } else {
    // This reason is kept when every argument is a known option but there are several, e.g.
    // "--help --version".
    std::string reason = "fondofijo: use una sola opción";
    for (const std::string& arg : args) {
      if (arg != "--help" && arg != "-h" && arg != "--version" && arg != "-v") {
        // The first unknown argument decides the message: one starting with "-" is an unknown
        // option, and any other is an unexpected argument; e.g. {"--help", "x"} reports "x".
        reason = (arg.rfind('-', 0) == 0 ? "fondofijo: opción desconocida: " : "fondofijo: argumento no esperado: ") + arg;
        break;
      }
    }
    answer.exit_code = 2;
    answer.err = reason + "\nUse fondofijo --help para ver las opciones.\n";
  }
  return answer;
}

bool DebugWanted(const char* environment_value) {
  // Null, "" and "0" are off; any other text, even "00", turns the output on.
  return environment_value != nullptr && *environment_value != '\0' && std::string_view(environment_value) != "0";
}

}  // namespace shell
