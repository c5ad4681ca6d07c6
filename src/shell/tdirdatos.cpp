/*
 * Builds and runs the "Datos" dialog that edits the folder entries of the DIR section of the
 * application INI. CreateForm lays out one edit with a folder button per entry and wires the
 * events. FormInitialize then opens the INI, named by cFileIni or "FondoFijoV.Ini" under the
 * application folder, and shows each stored value without firing change events. Editing the server
 * or system folder rewrites the folders that depend on it, and the folder button picks a folder
 * through a dialog. Aceptar checks every value before writing them all and closing.
 */
#include "shell/tdirdatos.h"

#include <QFileInfo>
#include <QLabel>

#include "helpers/dir_folders.h"
#include "helpers/vappdata.h"
#include "helpers/vmiscellaneous.h"
#include "platform/kit/app/font_map.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/x_editbtn.h"
#include "platform/kit/data/ini_file.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_banner.h"
#include "platform/kit/forms/x_bevel.h"
#include "platform/kit/forms/x_folder_dialog.h"
#include "platform/os/codepage.h"
#include "platform/os/path.h"
#include "screen/controls/teditbtn.h"
#include "screen/controls/tglassbtn.h"
#include "screen/dialogs/msg_controls.h"
#include "screen/dialogs/vmessage.h"
#include "shell/folder_settings.h"
#include "shell/program_info.h"
#include "shell/shell_controls.h"

namespace {

// Stored in the server edit's Cargo; FolderClick compares against it to tell the server button
// from the others and to title the dialog.
constexpr char kServerCargo[] = "server";
// The folder under a server that holds the system.
constexpr char kSystemFolder[] = "FondoFijo";

QString Home() { return QString::fromStdString(shell::ApplicationDirectory()); }

QString UnwritableNameText(const QString& folder) {
  return QStringLiteral("El nombre de la carpeta tiene letras que la configuración no puede guardar:\r\n") + folder;
}

}  // namespace

TDirDatos::TDirDatos() : TForm(Kind::kDialog, Class()) {}

TDirDatos::~TDirDatos() = default;

std::shared_ptr<const xbase::ClassInfo> TDirDatos::Class() {
  using Self = TDirDatos;
  // The controls' events reach the handlers through SetEvent by these names, so each name here
  // must match the one given in CreateForm.
  static const auto info =
      xbase::ClassBuilder<Self>("TDIRDATOS", TForm::Class())
          .Method("FolderClick",
                  [](xbase::Object& self, std::span<const xbase::Value> args) {
                    // A call whose first argument is not a TEditBtn is ignored and answers nil.
                    if (!args.empty() && args[0].is_object()) {
                      if (auto* edit = dynamic_cast<TEditBtn*>(&args[0].object())) static_cast<Self&>(self).FolderClick(*edit);
                    }
                    return xbase::Value();
                  })
          .Method("ServerChange", HandlerMethod(&Self::ServerChange))
          .Method("SistemaChange", HandlerMethod(&Self::SistemaChange))
          .Method("BtnAceptarClick", HandlerMethod(&Self::BtnAceptarClick))
          .Method("FormInitialize", HandlerMethod(&Self::FormInitialize))
          .Build();
  return info;
}

std::shared_ptr<TEditBtn> TDirDatos::MakeFolderEdit(std::shared_ptr<kit::XLabel>& label, const QString& caption,
                                                    int top, int width, const QString& picture) {
  // Each row puts a bold, right-aligned caption at x 120 and its edit at x 191 on the same top;
  // CreateForm spaces the rows 24 pixels apart (48, 72, 96 …).
  label = MakeMsgLabel(*this, caption, QRect(120, top, 68, 20), Qt::AlignRight | Qt::AlignVCenter, false);
  QFont bold = widget()->font();
  bold.setBold(true);
  label->widget()->setFont(bold);
  auto edit = kit::CreateControl<TEditBtn>(*this);
  edit->SetBounds(191, top, width, 20);
  kit::edit_button::SetPicture(*edit, kit::PictureIcon(picture));
  // Each edit's button sends the edit itself as sender, which is how one FolderClick serves all
  // seven rows.
  edit->SetEvent("OnBtnClick", shared_from_this(), "FolderClick");
  return edit;
}

void TDirDatos::CreateForm() {
  SetCaption(QStringLiteral("Datos"));
  SetBorderStyle(BorderStyle::kDialog);
  SetClientSize(511, 283);
  widget()->setFont(kit::MakeFont({QStringLiteral("MS Sans Serif"), 8}));
  SetBackgroundPicture(kit::Picture(QStringLiteral("hardisk2")), kit::PictureLayout::kTopLeft);
  auto self = shared_from_this();

  oBanner1 = MakeTitleBanner(*this, QStringLiteral("Directorio de Datos:"), QRect(118, 0, 392, 38),
                             kit::MakeFont({QStringLiteral("Arial"), 14, true}));
  oBrowseForFolderDlg = std::make_shared<kit::XBrowseForFolderDlg>();

  const QString open = QStringLiteral("bOpen");
  oServer = MakeFolderEdit(oLabel1, QStringLiteral("Servidor:"), 48, 190, QStringLiteral("bnetdrive"));
  oServer->Set("Cargo", xbase::Value::Text(kServerCargo));
  oSistema = MakeFolderEdit(oLabel7, QStringLiteral("Sistema:"), 72, 303, open);
  oDatos = MakeFolderEdit(oLabel2, QStringLiteral("Datos:"), 96, 303, open);
  oFormatos = MakeFolderEdit(oLabel3, QStringLiteral("Formatos:"), 120, 303, open);
  oDrivers = MakeFolderEdit(oLabel4, QStringLiteral("Drivers:"), 144, 303, open);
  oUsuarios = MakeFolderEdit(oLabel5, QStringLiteral("Usuarios:"), 168, 303, open);
  oImagenes = MakeFolderEdit(oLabel8, QStringLiteral("Imágenes:"), 192, 303, open);

  oBevel1 = kit::CreateControl<kit::XBevel>(*this);
  oBevel1->SetBounds(0, 228, 511, 55);
  oBevel1->SetBorder(kit::XBevel::Border::kRaised);
  const QFont narrow = kit::MakeFont({QStringLiteral("Arial Narrow"), 14});
  oBtnAceptar = MakeMsgButton(*oBevel1, MsgButtonKind::kAccept, QStringLiteral("&Aceptar"), QRect(216, 8, 118, 38), narrow);
  SetButtonPicture(*oBtnAceptar, QStringLiteral("bCheck_Ok"));
  // The window closes once the entries are written: BtnAceptarClick ends it with result 1.
  oBtnAceptar->set_modal_result(kit::kResultNone);
  oBtnAceptar->SetEvent("OnClick", self, "BtnAceptarClick");
  oBtnBmp2 = MakeMsgButton(*oBevel1, MsgButtonKind::kCancel, QStringLiteral("&Cancelar"), QRect(364, 8, 118, 38), narrow);
  SetButtonPicture(*oBtnBmp2, QStringLiteral("bCheckX"));

  oServer->SetEvent("OnChange", self, "ServerChange");
  oSistema->SetEvent("OnChange", self, "SistemaChange");
  SetEvent("OnInitialize", self, "FormInitialize");
}

std::shared_ptr<TEditBtn> TDirDatos::EditOf(size_t entry) const {
  // The order must match kDirEntries; the static_assert checks only that the counts agree, not the
  // order.
  const std::shared_ptr<TEditBtn> edits[] = {oServer, oSistema, oDatos, oFormatos, oDrivers, oUsuarios, oImagenes};
  static_assert(std::size(edits) == kDirEntries.size());
  return edits[entry];
}

const std::string& TDirDatos::ini_path() const {
  static const std::string none;
  // Before FormInitialize there is no INI, and an empty path is answered.
  return oIni ? oIni->path() : none;
}

void TDirDatos::FormInitialize() {
  const xbase::Value name = AppData().Get("cFileIni");
  // A missing, non-text or empty cFileIni falls back to "FondoFijoV.Ini".
  const std::string file_name = name.is_text() && !name.text().empty() ? name.text() : std::string("FondoFijoV.Ini");
  oIni = std::make_unique<kit::IniFile>(
      os::ResolvePath(*os::Env::Default(), shell::ApplicationDirectory(), os::Cp1252ToUtf8(file_name)));
  for (size_t entry = 0; entry < kDirEntries.size(); ++entry) {
    // Shown as loaded: no change event, so the system folder does not rewrite the others.
    EditOf(entry)->ShowValue(xbase::Value::Text(oIni->ReadString(kDirSection, kDirEntries[entry])));
  }
}

void TDirDatos::ServerChange() {
  oSistema->SetText(DependentFolder(oServer->text(), QString::fromLatin1(kSystemFolder)));
}

void TDirDatos::SistemaChange() {
  const QString sistema = oSistema->text();
  oDatos->SetText(DependentFolder(sistema, QStringLiteral("Datos")));
  oFormatos->SetText(DependentFolder(sistema, QStringLiteral("Formatos")));
  oDrivers->SetText(DependentFolder(sistema, QStringLiteral("Drivers")));
  oUsuarios->SetText(DependentFolder(sistema, QStringLiteral("Usuarios")));
  oImagenes->SetText(DependentFolder(sistema, QStringLiteral("Imagenes")));
}

void TDirDatos::FolderClick(TEditBtn& oSender) {
  // A Cargo that is not text is read as "not the server".
  const bool server = oSender.Get("Cargo").is_text() && oSender.Get("Cargo").text() == kServerCargo;
  const QString home = Home();
  const QString current = oSender.text().trimmed();
  // The dialog starts at the edit's trimmed folder, converted to Windows-1252 and resolved by
  // DirFolderPath against the home folder.
  const QString start =
      QString::fromStdString(helpers::DirFolderPath(home.toStdString(), kit::ToCp1252(current)));
  oBrowseForFolderDlg->SetText(server ? QStringLiteral("Servidor de Datos") : QStringLiteral("Directorio de Datos"));
  oBrowseForFolderDlg->SetTitle(server ? QStringLiteral("Equípo:") : QStringLiteral("Búsqueda:"));
  oBrowseForFolderDlg->SetStartFolder(start);
  // Cancelling the dialog leaves the edit unchanged.
  if (!oBrowseForFolderDlg->Execute(widget())) return;
  // SettingsFolder answers nothing when the chosen name has characters the INI's code page cannot
  // hold; the edit then keeps its old text.
  const std::optional<QString> folder = SettingsFolder(home, oBrowseForFolderDlg->folder());
  if (!folder) {
    VMSGSTOP(UnwritableNameText(oBrowseForFolderDlg->folder()));
    return;
  }
  // For the server its change event runs ServerChange.
  oSender.SetText(*folder);
}

void TDirDatos::BtnAceptarClick() {
  if (!oIni) return;
  const QString home = Home();
  std::string values[kDirEntries.size()];
  // Every folder is checked before any is written, so one bad name leaves the whole file as it was
  // and puts the focus on that edit.
  for (size_t entry = 0; entry < kDirEntries.size(); ++entry) {
    const std::optional<QString> folder = SettingsFolder(home, EditOf(entry)->text());
    if (!folder) {
      VMSGSTOP(UnwritableNameText(EditOf(entry)->text()));
      EditOf(entry)->widget()->setFocus();
      return;
    }
    // Each value is converted to Windows-1252 and passed through VPATHOK before it is stored.
    values[entry] = VPATHOK(kit::ToCp1252(*folder));
  }
  for (size_t entry = 0; entry < kDirEntries.size(); ++entry) {
    // Writes go one entry at a time; when one fails, the entries before it stay written and the
    // dialog stays open.
    const os::Status written = oIni->WriteString(kDirSection, kDirEntries[entry], values[entry]);
    if (!written.ok()) {
      VMSGSTOP(QStringLiteral("No se pudo grabar la configuración de carpetas en:\r\n") +
               QString::fromStdString(oIni->path()));
      return;
    }
  }
  // Reached only after every entry has been written.
  EndModal(kit::kResultOk);
}
