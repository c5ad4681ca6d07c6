/*
 * Reads startup settings from AppData and turns them into paths, refusal messages, pictures and
 * version texts for the main frame. Setting-style names with backslashes go through HomePath,
 * which resolves them against the application directory or the root. NameDataFolder and
 * DataFolderRefusal check the data folder by listing it and writing a probe file. The refusal
 * functions return an empty string to go on, and otherwise a message in code page 1252.
 */
#include "shell/frame_settings.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <QCoreApplication>

#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "helpers/vtoolsdisk.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/data/ini_file.h"
#include "platform/kit/forms/pictures.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/os/system_info.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "shell/version_info.h"

using xbase::Value;

// A thin alias over OptionalSetting, so every reader here sees a missing member as nil.
Value Setting(std::string_view member) { return OptionalSetting(member); }

bool SettingIsOn(std::string_view member) {
  const Value value = Setting(member);
  return value.is_logical() && value.logical();
}

std::string SettingText(std::string_view member) {
  const Value value = Setting(member);
  return value.is_text() ? value.text() : std::string();
}

std::string TrimmedText(const Value& value) {
  if (value.is_nil()) return {};
  // A non-text value is first turned into its text form, so a number or a date is trimmed the same
  // way as a text.
  return std::string(xbase::TrimBlanks(value.is_text() ? value.text() : xbase::TextForm(value)));
}

void RunInitSystem() {
  const xbase::FunctionEntry* entry = xbase::FullRegistry().Find("INITSYSTEM");
  if (entry == nullptr) {
    os::DebugOutput("CreateForm: no hay funci\xF3n INITSYSTEM; los valores del producto no se cargan");
    return;
  }
  // The only argument is cFileIni's value, which is nil when the member is absent; the call's
  // result is ignored.
  std::vector<Value> args = {Setting("cFileIni")};
  Value result;
  xbase::Call call(entry->name, args, result, nullptr, nullptr);
  entry->function(call);
}

std::string StartRefusal() {
  const std::string problem = CipherKeyProblem();
  if (problem.empty()) return "";
  // The lines are joined with CR LF, like the other refusal messages.
  return problem + "\r\nCorrija " + SettingText("cFileIni") + "; el programa no puede iniciar.";
}

std::string HomePath(const std::string& windows_name) {
  // A leading "/" resolves against the root; any other name, "" included, resolves against the
  // application directory.
  const bool absolute = !windows_name.empty() && windows_name.front() == '/';
  return os::ResolvePath(*os::Env::Default(), absolute ? "/" : kit::Application().directory(), windows_name);
}

// A backslash is always put before the file name here, while HelpFilePath joins DIR_Sistema as
// written.
void LoadCompanyIni() { DATAFROMINI(HomePath(SettingText("DIR_Sistema") + "\\EmpresaV.Ini")); }

std::string HelpFilePath() {
  // DIR_Sistema is joined with no separator added, e.g. "Sistema\" gives "Sistema\Ayuda\" followed
  // by cFHelp and ".chm".
  return HomePath(SettingText("DIR_Sistema") + "Ayuda\\" + SettingText("cFHelp") + ".chm");
}

namespace {

// Whether this station can create a file in `folder`: one is made and removed at once, named
// after the station and the process so that two stations starting together never meet.
os::Status TryWriteIn(os::Env& env, const std::string& folder) {
  const std::string probe = os::JoinPath(folder, "~" + os::HostName() + "-" +
                                                    std::to_string(QCoreApplication::applicationPid()) + ".tmp");
  std::unique_ptr<os::File> file;
  // kCreateNew fails when the name already exists, so no existing file is opened or removed.
  const os::Status created =
      env.OpenFile(probe, {os::Access::kReadWrite, os::Share::kDenyNone, os::Create::kCreateNew}, file);
  if (!created.ok()) return created;
  // The handle is released before the removal, so the file is not held open when it is removed.
  file.reset();
  return env.RemoveFile(probe);
}

}  // namespace

DataFolderNames NameDataFolder() {
  const std::string setting = SettingText("DIR_Datos");
  std::error_code error;
  // An empty setting means the current working directory.
  const std::filesystem::path native = helpers::NativeFileName(setting.empty() ? "." : setting);
  DataFolderNames names;
  // Made absolute and normalised, with one final "/"; e.g. "Datos" with working directory
  // /home/ana becomes "/home/ana/Datos/". A failure of absolute is not checked.
  names.folder = os::WithTrailingSeparator(std::filesystem::absolute(native, error).lexically_normal().string(), '/');
  // The entry as the station's owner wrote it; the member may hold it already resolved.
  const std::string ini_name = SettingText("cFileIni");
  // Falls back to the member's text when the INI has no such entry.
  const std::string written = kit::IniFile(HomePath(ini_name)).ReadString("DIR", "Datos", setting);
  names.quoted = "\xAB" + os::Utf8ToCp1252(names.folder) + "\xBB";
  names.entry = "(" + ini_name + ", [DIR] Datos=" + written + ")";
  return names;
}

std::string DataFolderRefusal() {
  os::Env& env = *os::Env::Default();
  const DataFolderNames data = NameDataFolder();
  const std::string& folder = data.folder;
  const std::string names = data.quoted + "\r\n" + data.entry;
  // Checked first, so a missing folder gets its own message and is never created.
  if (!env.FolderExists(folder)) {
    return "No se encontr\xF3 la carpeta de datos " + names +
           ".\r\nSi es una carpeta compartida, revise que est\xE9 disponible en esta terminal; si no, corrija la "
           "configuraci\xF3n. El programa no puede iniciar.";
  }
  std::vector<os::FolderEntry> entries;
  os::Status status = env.ListFolder(folder, entries);
  // The write probe runs only when the listing succeeded; the first failing status goes to the
  // debug output.
  if (status.ok()) status = TryWriteIn(env, folder);
  if (status.ok()) return "";
  os::DebugOutput("Carpeta de datos " + folder + ": " + status.ToString());
  return "Esta terminal no puede leer y escribir en la carpeta de datos " + names +
         ".\r\nRevise los permisos de la carpeta. El programa no puede iniciar.";
}

QPixmap LoadDesktopPicture(const std::string& name) {
  const std::string path = HomePath(name);
  // A file that exists but does not load as a picture falls through to the program's pictures.
  if (os::Env::Default()->FileExists(path)) {
    QPixmap picture(QString::fromStdString(path));
    if (!picture.isNull()) return picture;
  }
  const QString picture_name = kit::FromCp1252(name);
  return kit::HasPicture(picture_name) ? kit::Picture(picture_name) : QPixmap();
}

std::optional<kit::PictureLayout> DesktopLayoutNamed(std::string_view name) {
  if (name == "Normal") return kit::PictureLayout::kTopLeft;
  if (name == "Centrado") return kit::PictureLayout::kCenter;
  if (name == "Mosaico") return kit::PictureLayout::kTile;
  if (name == "Expandir") return kit::PictureLayout::kStretch;
  return std::nullopt;
}

// The year is padded with zeros to at least four digits.
QString MakersMark(int year) { return QStringLiteral("Velko \u00a9 2005-%1").arg(year, 4, 10, QLatin1Char('0')); }

ProgramInformation ProgramInfo() {
  namespace info = shell::version_info;
  // Each UTF-8 version text is converted to code page 1252 for the information box.
  return {os::Utf8ToCp1252(info::kTrademark), os::Utf8ToCp1252(info::kOwnerNotice), os::Utf8ToCp1252(info::kCompany),
          os::Utf8ToCp1252(info::kDescription)};
}
