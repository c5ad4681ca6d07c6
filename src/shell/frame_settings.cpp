#include "shell/frame_settings.h"

#include <vector>

#include "helpers/vappdata.h"
#include "helpers/vcipherkeys.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_application.h"
#include "platform/kit/forms/pictures.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "platform/os/path.h"
#include "platform/xbase/blanks.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"
#include "screen/data/tdatasource.h"
#include "shell/version_info.h"

using xbase::Value;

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
  return std::string(xbase::TrimBlanks(value.is_text() ? value.text() : xbase::TextForm(value)));
}

void RunInitSystem() {
  const xbase::FunctionEntry* entry = xbase::FullRegistry().Find("INITSYSTEM");
  if (entry == nullptr) {
    os::DebugOutput("CreateForm: no hay funci\xF3n INITSYSTEM; los valores del producto no se cargan");
    return;
  }
  std::vector<Value> args = {Setting("cFileIni")};
  Value result;
  xbase::Call call(entry->name, args, result, nullptr, nullptr);
  entry->function(call);
}

std::string StartRefusal() {
  const std::string problem = CipherKeyProblem();
  if (problem.empty()) return "";
  return problem + "\r\nCorrija " + SettingText("cFileIni") + "; el programa no puede iniciar.";
}

std::string HomePath(const std::string& windows_name) {
  return os::ResolvePath(*os::Env::Default(), kit::Application().directory(), windows_name);
}

void LoadCompanyIni() { DATAFROMINI(HomePath(SettingText("DIR_Sistema") + "\\EmpresaV.Ini")); }

std::string HelpFilePath() {
  return HomePath(SettingText("DIR_Sistema") + "Ayuda\\" + SettingText("cFHelp") + ".chm");
}

void CheckDataFolder(TDataSource& data_source) {
  kit::XDataSource& source = data_source.kit_source();
  const std::string folder = HomePath(source.cConnect);
  std::vector<os::FolderEntry> entries;
  const os::Status status = source.env()->ListFolder(folder, entries);
  if (status.ok()) return;
  source.lConnected = false;
  os::DebugOutput("DataSourceCreate: la carpeta de datos " + folder + " no se puede leer: " + status.ToString());
}

QPixmap LoadDesktopPicture(const std::string& name) {
  const std::string path = HomePath(name);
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

QString MakersMark(int year) { return QStringLiteral("Velko \u00a9 2005-%1").arg(year, 4, 10, QLatin1Char('0')); }

ProgramInformation ProgramInfo() {
  namespace info = shell::version_info;
  return {os::Utf8ToCp1252(info::kTrademark), os::Utf8ToCp1252(info::kOwnerNotice), os::Utf8ToCp1252(info::kCompany),
          os::Utf8ToCp1252(info::kDescription)};
}
