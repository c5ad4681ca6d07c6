/*
 * Runs the fondofijo-usuario command. Parse turns the arguments into Options. RunUserTool then
 * checks the name, lets the hooks load the installation's settings and checks that the user file
 * exists or not as the mode requires. It then loads or creates a VUser, reads the password and
 * saves. Refusals are written to standard error through Say, and the success line to standard
 * output. Password bytes live in Secret objects, which zero them when they go out of scope.
 */
#include "shell/user_tool.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/os/codepage.h"
#include "platform/os/terminal.h"
#include "platform/xbase/value.h"
#include "shell/user_file.h"
#include "shell/vuser.h"

namespace shell {
namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kBadUsage = 2;
// Counted in code page 1252 bytes after conversion, where each character is one byte.
constexpr size_t kMaxPasswordLength = 12;

constexpr std::string_view kUsage =
    "Uso: fondofijo-usuario [--carpeta CARPETA] [--usuario NOMBRE] [--nivel 1-5] [--restablecer]\n"
    "\n"
    "Crea un usuario del sistema (por omisión SUPERVISOR, nivel 5, con todos los derechos) o, con\n"
    "--restablecer, le da una clave nueva conservando su nivel y sus derechos. Un usuario nuevo de\n"
    "otro nivel empieza sin derechos: un supervisor se los concede en el Control de Usuarios.\n"
    "\n"
    "  --carpeta CARPETA  carpeta de la instalación (por omisión la carpeta del programa); su\n"
    "                     FondoFijoV.Ini da la carpeta de usuarios y la llave de los archivos\n"
    "  --usuario NOMBRE   nombre del usuario (por omisión SUPERVISOR)\n"
    "  --nivel N          nivel del usuario nuevo, de 1 a 5 (por omisión 5)\n"
    "  --restablecer      cambia la clave de un usuario existente\n"
    "  --help             muestra esta ayuda\n"
    "\n"
    "La clave (de 1 a 12 caracteres) se lee de la entrada estándar; en una terminal se pide dos\n"
    "veces sin mostrarla. Nunca se da en la línea de órdenes.\n"
    "Salida: 0 hecho, 1 rechazado, 2 uso incorrecto.\n";

struct Options {
  std::string folder;
  std::string user = "SUPERVISOR";  // as typed (UTF-8)
  int level = 5;
  bool level_given = false;
  bool reset = false;
  bool help = false;
};

void Say(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

int BadUsage(std::string_view reason) {
  Say("fondofijo-usuario: " + std::string(reason));
  Say("Use --help para ver las opciones.");
  return kBadUsage;
}

// nullopt with the message written when the arguments are not understood.
std::optional<Options> Parse(const std::vector<std::string>& args, std::string default_folder, int& failure) {
  Options options;
  options.folder = std::move(default_folder);
  for (size_t index = 0; index < args.size(); ++index) {
    std::string name = args[index];
    std::optional<std::string> value;
    // Only "--name=value" is split: "--usuario=ANA" gives the name "--usuario" and the value
    // "ANA". An argument not starting with "--" keeps any "=" in its name.
    if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const bool takes_value = name == "--carpeta" || name == "--usuario" || name == "--nivel";
    if (takes_value && !value) {
      if (index + 1 >= args.size()) {
        failure = BadUsage("falta el valor de " + name);
        return std::nullopt;
      }
      // The next argument is taken as the value even when it looks like an option: "--usuario
      // --nivel" makes the user "--nivel".
      value = args[++index];
    }
    if (!takes_value && value) {
      failure = BadUsage(name + " no lleva valor");
      return std::nullopt;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--restablecer") {
      options.reset = true;
    } else if (name == "--carpeta") {
      options.folder = *value;
    } else if (name == "--usuario") {
      options.user = *value;
    } else if (name == "--nivel") {
      // Exactly one digit from 1 to 5 is accepted; "05" and "6" are refused.
      if (value->size() != 1 || (*value)[0] < '1' || (*value)[0] > '5') {
        failure = BadUsage("el nivel debe ser un número de 1 a 5");
        return std::nullopt;
      }
      options.level = (*value)[0] - '0';
      options.level_given = true;
    } else {
      failure = BadUsage("opción desconocida: " + name);
      return std::nullopt;
    }
  }
  // Checked after the loop, so the order of the two options makes no difference.
  if (options.reset && options.level_given) {
    failure = BadUsage("--restablecer conserva el nivel del usuario; no use --nivel con él");
    return std::nullopt;
  }
  return options;
}

// Clears the bytes of a password before its memory is given back.
class Secret {
 public:
  ~Secret() { Wipe(text); }
  static void Wipe(std::string& bytes) {
    // The writes go through a volatile pointer so they are not dropped as stores to memory that is
    // about to be released.
    volatile char* data = bytes.data();
    for (size_t index = 0; index < bytes.size(); ++index) data[index] = 0;
    bytes.clear();
  }
  std::string text;
};

// The password from standard input, in code page 1252; nullopt (with the reason said) when it
// cannot be used.
bool ReadPassword(Secret& password) {
  Secret typed;
  Secret again;
  if (!os::ReadInputLine("Clave: ", true, typed.text)) {
    Say("No se recibió ninguna clave.");
    return false;
  }
  // Confirmation is asked only on a terminal; piped input gives the password once. The two entries
  // are compared before conversion.
  if (os::StandardInputIsTerminal()) {
    if (!os::ReadInputLine("Confirmar: ", true, again.text) || again.text != typed.text) {
      Say("Las Claves no coinciden.");
      return false;
    }
  }
  password.text = os::Utf8ToCp1252(typed.text);
  // The length is checked after conversion, so an empty line or more than 12 converted bytes is
  // refused.
  if (password.text.empty() || password.text.size() > kMaxPasswordLength) {
    Say("La clave debe tener de 1 a 12 caracteres.");
    return false;
  }
  return true;
}

std::string HeldMessage() { return "El usuario está siendo usado en una terminal."; }

}  // namespace

int RunUserTool(const std::vector<std::string>& args, const UserToolHooks& hooks) {
  int failure = kBadUsage;
  // failure starts as kBadUsage, and Parse sets it every time it returns nullopt.
  const std::optional<Options> options = Parse(args, hooks.default_folder, failure);
  if (!options) return failure;
  // Help is answered before the name is checked or any settings are loaded.
  if (options->help) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return kDone;
  }
  // The name is checked and used in code page 1252, the form the user file is named in. Messages
  // repeat it as typed.
  const std::string name = os::Utf8ToCp1252(options->user);
  if (!ValidUserName(name)) {
    Say("El nombre de usuario no es válido: \"" + options->user + "\".");
    return kRefused;
  }
  // This must run before UserFilePath, whose folder comes from the settings loaded here.
  if (!hooks.prepare_settings(options->folder)) return kRefused;

  const std::string path = UserFilePath(name);
  // An empty path counts as a user that does not exist.
  const bool exists = !path.empty() && os::Env::Default()->FileExists(path);
  if (exists && !options->reset) {
    Say("El usuario " + options->user + " ya existe; use --restablecer para cambiar su clave.");
    return kRefused;
  }
  if (!exists && options->reset) {
    Say("El usuario " + options->user + " no existe.");
    return kRefused;
  }

  auto user = std::make_shared<VUser>();
  user->New();
  if (options->reset) {
    // The existing user is opened only to load it and read its status, and is closed before the
    // password is asked for. Level and rights are not set on this path.
    user->Open(name);
    const int status = user->status();
    user->Close();
    // Statuses 32 and 1392 have their own messages; any other nonzero status is reported by
    // number.
    if (status == 32) {
      Say(HeldMessage());
      return kRefused;
    }
    if (status == 1392) {
      Say("El archivo del usuario " + options->user + " está dañado.");
      return kRefused;
    }
    if (status != 0) {
      Say("No se pudo leer el usuario " + options->user + " (error " + std::to_string(status) + ").");
      return kRefused;
    }
  } else {
    user->Reset(name);
    // Only a level other than 5 has its options disabled on the next line.
    user->Set("nLevel", xbase::Value::Integer(options->level));
    // A supervisor holds every right; anyone else holds none until a supervisor grants them.
    if (options->level != 5) user->OptionsDisable();
  }

  Secret password;
  if (!ReadPassword(password)) return kRefused;
  user->Set("cPassWord", xbase::Value::Text(password.text));
  const bool saved = user->Save();
  // The clear password is removed from the user object whether or not the save succeeded.
  user->Set("cPassWord", xbase::Value::Text(""));
  if (!saved) {
    // A status of 32 after a failed save gives the same message as a held file does when opening.
    Say(user->status() == 32 ? HeldMessage()
                             : "No se pudo guardar el usuario (error " + std::to_string(user->status()) + ").");
    return kRefused;
  }
  // Only this success line goes to standard output.
  std::printf("%s\n", options->reset ? ("Clave del usuario " + options->user + " restablecida.").c_str()
                                     : ("Usuario " + options->user + " creado con el nivel " +
                                        std::to_string(options->level) + ".").c_str());
  return kDone;
}

}  // namespace shell
