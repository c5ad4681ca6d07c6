// The FTP components against a loopback server: the order of their events per operation, what
// they do with failures, and the wait window of VFTPCOMMAND.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/qt_text.h"
#include "platform/os/debug_output.h"
#include "screen/dialogs/vwait.h"
#include "shell/vftpcommand.h"
#include "shell/xftpfile.h"
#include "support/ftp_server.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace {

using xbase::Value;

// Creates any missing parent folders first, so files can be put straight into nested server paths.
void PutFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file as bytes. A missing file gives an empty string.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Value Names(std::initializer_list<const char*> names) {
  Value list = Value::NewArray();
  for (const char* name : names) list.array().push_back(Value::Text(name));
  return list;
}

class FtpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A port of 0 means the loopback server did not start, and its errors are printed.
    ASSERT_GT(server_.port(), 0) << server_.errors();
    std::filesystem::create_directories(local_);
    saved_folder_ = std::filesystem::current_path();
    // Downloads with no local name land in the current folder, so it is set to `local_`. TearDown
    // puts the previous one back.
    std::filesystem::current_path(local_);
  }
  void TearDown() override {
    // The pause on errors is restored to 1500 because one test lowers it to 100.
    SetFtpErrorPause(1500);
    std::filesystem::current_path(saved_folder_);
  }

  // A component for `user` whose events are written to `events` ("OnProgress(9,a,b)").
  template <class T>
  std::shared_ptr<T> Make(const std::string& user) {
    auto ftp = std::make_shared<T>();
    ftp->Set("cServer", Value::Text(server_.address()));
    ftp->Set("cUser", Value::Text(user));
    ftp->Set("cPassword", Value::Text(server_.password()));
    for (const char* event :
         {"OnError", "OnStart", "OnProgress", "OnComplete", "OnConnect", "OnConnected", "OnDisConnect"}) {
      // Every event appends its name to `events_`. OnError adds its code from args[1], and
      // OnProgress adds source>destination from args[2] and args[3].
      ftp->SetEvent(event, kit::NativeHandler([this, event](std::span<const Value> args) {
                      std::string line = event;
                      if (std::string(event) == "OnError") line += "(" + std::to_string(int(args[1].number())) + ")";
                      if (std::string(event) == "OnProgress") line += "(" + args[2].text() + ">" + args[3].text() + ")";
                      events_.push_back(line);
                      return Value();
                    }));
    }
    return ftp;
  }

  testing_support::QtApplication app_;
  testing_support::TempFolder folder_;
  std::filesystem::path root_ = folder_.path() / "servidor";
  std::filesystem::path local_ = folder_.path() / "local";
  // Members are initialised in declaration order, so `folder_`, and then `root_` and `local_`,
  // exist before the server is given `root_`.
  testing_support::LoopbackFtpServer server_{root_};
  std::filesystem::path saved_folder_;
  std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST_F(FtpTransferTest, KeptConnectionRaisesItsEventsInOrder) {
  PutFile(root_ / "d" / "a.txt", "uno");
  PutFile(root_ / "d" / "b.txt", "dos");
  PutFile(root_ / "d" / "c.txt", "tres");
  auto ftp = Make<vFTPCommands>("usuario");
  // Before Connect, a download fails and a listing is empty without raising a single event.
  EXPECT_FALSE(ftp->Download(Value::Text("d/a.txt")));  // not connected: nothing at all
  EXPECT_TRUE(ftp->Directory("d/").empty());
  EXPECT_TRUE(events_.empty());

  ftp->Connect();
  ASSERT_TRUE(ftp->connected());
  EXPECT_EQ(events_, (Events{"OnConnect", "OnConnected"}));
  events_.clear();
  // Three files into local names taken from the remote ones: created in the list's order.
  EXPECT_TRUE(ftp->Download(Names({"d/c.txt", "d/a.txt", "/d/b.txt"})));
  EXPECT_EQ(events_, (Events{"OnStart", "OnProgress(d/c.txt>c.txt)", "OnComplete", "OnStart",
                             "OnProgress(d/a.txt>a.txt)", "OnComplete", "OnStart", "OnProgress(/d/b.txt>b.txt)",
                             "OnComplete"}));
  EXPECT_EQ(FileText(local_ / "c.txt"), "tres");
  EXPECT_EQ(FileText(local_ / "b.txt"), "dos");

  events_.clear();
  EXPECT_FALSE(ftp->File(Value::Text("d/falta.txt")));
  EXPECT_TRUE(events_.empty()) << "File raises nothing for a missing file";
  // With one missing and one present file, Files answers true and raises OnError(78) only for the
  // missing one.
  EXPECT_TRUE(ftp->Files(Names({"d/falta.txt", "d/a.txt"})));
  EXPECT_EQ(events_, (Events{"OnError(78)"}));
  // The pattern "*.TXT" still matches the lower-case names.
  EXPECT_EQ(ftp->Directory("d/*.TXT"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  events_.clear();
  PutFile(local_ / "subir.txt", std::string(40000, 's'));
  EXPECT_TRUE(ftp->Upload(Value::Text("subir.txt"), Value::Text("d/subido.txt")));
  // 40000 bytes produce three progress events between start and completion.
  EXPECT_EQ(events_, (Events{"OnStart", "OnProgress(subir.txt>d/subido.txt)", "OnProgress(subir.txt>d/subido.txt)",
                             "OnProgress(subir.txt>d/subido.txt)", "OnComplete"}));
  EXPECT_EQ(FileText(root_ / "d" / "subido.txt").size(), 40000u);
  EXPECT_TRUE(ftp->Delete("d/subido.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "d" / "subido.txt"));

  events_.clear();
  ftp->Disconnect();
  EXPECT_EQ(events_, (Events{"OnDisConnect"}));
  EXPECT_FALSE(ftp->connected());
}

TEST_F(FtpTransferTest, FailuresAreNeverReportedAsSuccess) {
  PutFile(root_ / "grande.bin", std::string(100000, 'g'));
  PutFile(local_ / "grande.bin", "la copia anterior");
  PutFile(local_ / "subir.txt", "x");

  // A transfer dropped midway leaves the earlier copy and no temporary file behind.
  auto cut = Make<vFTPCommands>("cortado");
  cut->Connect();
  EXPECT_FALSE(cut->Download(Value::Text("grande.bin")));
  EXPECT_EQ(FileText(local_ / "grande.bin"), "la copia anterior");
  // Only grande.bin and subir.txt remain in the local folder, so the cut download left no
  // temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_), {}), 2);
  ASSERT_GE(events_.size(), 3u);
  EXPECT_EQ(events_.back().rfind("OnError(", 0), 0u) << events_.back();
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "OnComplete"), 0);

  // An upload the server refuses: its error, and no completion.
  events_.clear();
  auto reader = Make<vFTPCommands>("lector");
  reader->Connect();
  // The connect events are cleared so that only the upload's own events are counted.
  events_.clear();
  EXPECT_FALSE(reader->Upload(Value::Text("subir.txt")));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0], "OnStart");
  EXPECT_EQ(events_[1].rfind("OnError(", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(root_ / "subir.txt"));

  // Names that could change the request are refused before it.
  events_.clear();
  EXPECT_FALSE(reader->Download(Value::Text("../fuera.txt")));
  EXPECT_FALSE(reader->Download(Value::Text("a\r\nDELE grande.bin")));
  // A climbing path and a CR LF in the name are each refused with code 1000. grande.bin still
  // exists, so the DELE was never sent.
  EXPECT_EQ(events_, (Events{"OnError(1000)", "OnError(1000)"}));
  EXPECT_TRUE(std::filesystem::exists(root_ / "grande.bin"));
}

// TFTPFile connects and disconnects around every operation.
TEST_F(FtpTransferTest, OneConnectionPerOperation) {
  PutFile(root_ / "a.txt", "uno");
  auto ftp = Make<TFTPFile>("usuario");
  ftp->Set("cRemoteFile", Value::Text("a.txt"));
  EXPECT_TRUE(ftp->Download());
  EXPECT_EQ(events_, (Events{"OnConnect", "OnConnected", "OnStart", "OnProgress(a.txt>a.txt)", "OnComplete",
                             "OnDisConnect"}));
  events_.clear();
  EXPECT_TRUE(ftp->File());
  EXPECT_FALSE(ftp->File(Value::Text("b.txt")));
  // The File checks raise only OnConnect and OnDisConnect, with no OnConnected in between.
  EXPECT_EQ(events_, (Events{"OnConnect", "OnDisConnect", "OnConnect", "OnDisConnect"}));
  events_.clear();
  EXPECT_EQ(ftp->Directory("*.txt"), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(ftp->Delete("a.txt"));
  EXPECT_EQ(events_, (Events{"OnConnect", "OnConnected", "OnDisConnect", "OnConnect", "OnConnected", "OnDisConnect"}));

  events_.clear();
  ftp->Set("cPassword", Value::Text("otra"));
  EXPECT_FALSE(ftp->Download());
  ASSERT_EQ(events_.size(), 3u);
  // With a wrong password there are exactly three events, and the middle one is the refusal.
  EXPECT_EQ(events_[1], "OnError(67)");  // login refused
}

// The texts of the wait window, read whenever events are processed.
class WaitTexts {
 public:
  WaitTexts() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* wait = WaitWindow();
      if (wait == nullptr) return;
      if (title_.isEmpty()) title_ = wait->windowTitle();
      for (QLabel* label : wait->findChildren<QLabel*>()) {
        if (texts_.empty() || texts_.back() != label->text()) texts_.push_back(label->text());
        // The picture is taken once, at the first label showing "Origen". Clearing the path
        // afterwards stops further pictures.
        if (!screenshot_.empty() && label->text().contains(QStringLiteral("Origen"))) {
          wait->grab().save(QString::fromStdString(screenshot_));
          screenshot_.clear();
        }
      }
    });
    timer_.start(0);
  }
  const std::vector<QString>& texts() const { return texts_; }
  // Saves a picture of the window the first time it shows a block's progress.
  void SaveShot(const std::string& path) { screenshot_ = path; }
  bool Shown(const QString& part) const {
    return std::any_of(texts_.begin(), texts_.end(), [&](const QString& t) { return t.contains(part); });
  }

 private:
  QTimer timer_;
  QString title_;
  std::vector<QString> texts_;
  std::string screenshot_;
};

TEST_F(FtpTransferTest, TheWaitWindowFollowsADownloadAndNeverShowsThePassword) {
  // A short error pause keeps the failing downloads below quick. TearDown restores the longer one.
  SetFtpErrorPause(100);
  PutFile(root_ / "UpdateV" / "datos.bin", std::string(50000, 'd'));
  {
    WaitTexts wait;
    const std::filesystem::path shots = std::filesystem::path(FONDO_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    wait.SaveShot((shots / "ftp_wait_window.png").string());
    // An empty Value as the local name places datos.bin in the current folder, which is `local_`.
    EXPECT_TRUE(VFTPDOWNLOAD(server_.address(), Value::Text("/UpdateV/datos.bin"), Value(), "usuario",
                             server_.password()));
    EXPECT_EQ(FileText(local_ / "datos.bin").size(), 50000u);
    EXPECT_TRUE(wait.Shown(QStringLiteral("ftp://") + QString::fromStdString(server_.address())));
    EXPECT_TRUE(wait.Shown(QStringLiteral("Descargando...\r\n\r\n Origen: /UpdateV/datos.bin\r\nDestino: datos.bin\r\n")));
    EXPECT_TRUE(wait.Shown(QStringLiteral("50000 bytes")));
    EXPECT_TRUE(wait.Shown(QStringLiteral("¡ Proceso Terminado !")));
    // The wait window is gone once the download returns.
    EXPECT_EQ(WaitWindow(), nullptr);
  }
  {
    WaitTexts wait;
    EXPECT_FALSE(VFTPDOWNLOAD(server_.address(), Value::Text("falta.bin"), Value(), "usuario", server_.password()));
    EXPECT_TRUE(wait.Shown(QStringLiteral("Error: 78\r\n")));
    EXPECT_FALSE(wait.Shown(QStringLiteral("¡ Proceso Terminado !")));
    // The window may show the server address, but no text it showed may contain the password.
    for (const QString& text : wait.texts()) EXPECT_FALSE(text.contains(QString::fromStdString(server_.password())));
  }
  {
    WaitTexts wait;
    EXPECT_FALSE(VFTPDOWNLOAD(server_.address(), Value::Text("datos.bin"), Value(), "usuario", "clave-equivocada"));
    EXPECT_TRUE(wait.Shown(QStringLiteral("Error: 67\r\n")));
    for (const QString& text : wait.texts()) EXPECT_FALSE(text.contains(QStringLiteral("clave-equivocada")));
  }
  PutFile(root_ / "listas" / "a.dbf", "a");
  PutFile(root_ / "listas" / "b.cdx", "b");
  EXPECT_EQ(VFTPDIRECTORY(server_.address(), "listas/", "*.dbf", "lector", server_.password()),
            std::vector<std::string>{"a.dbf"});
  EXPECT_TRUE(VFTPFILE(server_.address(), Value::Text("listas/b.cdx"), "lector", server_.password()));
  // Deleting as "lector" fails, and the same delete as "usuario" succeeds.
  EXPECT_FALSE(VFTPDELETE(server_.address(), "listas/b.cdx", "lector", server_.password()));
  EXPECT_TRUE(VFTPDELETE(server_.address(), "listas/b.cdx", "usuario", server_.password()));
}

}  // namespace
