// The kit's FTP client against a loopback server: reads, writes, listings, deletes, the names it
// refuses, and failures that must not pass for success.
#include "platform/kit/net/ftp_client.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/ftp_server.h"
#include "support/temp_folder.h"

namespace {

using kit::FtpClient;
using testing_support::LoopbackFtpServer;
using testing_support::TempFolder;

// Creates any missing parent folders first, so a test can place a file deep in the server's root
// in one call; the bytes are written unchanged in binary mode.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a fresh temporary folder whose "servidor" subfolder is the loopback server's
// root. The members must stay in this order, because members initialize in declaration order:
// root_ is built from folder_, and server_ starts on root_.
class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_);
    // A port of zero means the server did not start, and its errors are printed to say why.
    ASSERT_GT(server_.port(), 0) << server_.errors();
  }
  // Connect is reached only when Open succeeds; the result is true only if both do.
  bool ConnectAs(FtpClient& client, const std::string& user, kit::FtpTls tls = kit::FtpTls::kTry) {
    client.set_user(user);
    client.set_password(server_.password());
    client.set_tls(tls);
    return client.Open() && client.Connect(server_.address());
  }
  // Reads the file in blocks of at most block bytes until ReadFile returns false, and counts the
  // copy as whole only if LastError is still 0 at that point. This tells a dropped transfer apart
  // from the end of the file. A handle of 0 means the file could not be opened, and then nothing
  // is read or closed.
  std::string Download(FtpClient& client, const std::string& remote, size_t block, bool* whole) {
    std::string bytes, buffer;
    const int handle = client.OpenFile(remote);
    *whole = false;
    if (handle == 0) return bytes;
    while (client.ReadFile(handle, buffer, block)) {
      EXPECT_LE(buffer.size(), block);
      bytes += buffer;
    }
    *whole = client.LastError() == 0;
    client.CloseFile(handle);
    return bytes;
  }

  TempFolder folder_;
  std::filesystem::path root_ = folder_.path() / "servidor";
  LoopbackFtpServer server_{root_};
};

// 5000 numbered lines make a file many times larger than one 1000-byte block, so the download must
// loop.
TEST_F(FtpClientTest, ReadsAFileBlockByBlockAndKnowsWhatIsMissing) {
  std::string content;
  for (int i = 0; i < 5000; ++i) content += "línea " + std::to_string(i) + "\n";
  WriteFile(root_ / "UpdateV" / "Prueba V.udv", content);
  FtpClient client;
  ASSERT_TRUE(ConnectAs(client, "lector"));
  int64_t size = 0;
  EXPECT_TRUE(client.Exists("/UpdateV/Prueba V.udv", &size));
  EXPECT_EQ(size, static_cast<int64_t>(content.size()));
  bool whole = false;
  EXPECT_EQ(Download(client, "/UpdateV/Prueba V.udv", 1000, &whole), content);
  EXPECT_TRUE(whole);

  EXPECT_FALSE(client.Exists("/UpdateV/falta.udv"));
  EXPECT_EQ(client.OpenFile("/UpdateV/falta.udv"), 0);
  // A missing file gives error 78, with the server's 550 reply kept in the description.
  EXPECT_EQ(client.LastError(), 78);
  EXPECT_NE(client.ErrorDescription().find("550"), std::string::npos) << client.ErrorDescription();
  // The connection serves on after a failure.
  EXPECT_EQ(Download(client, "UpdateV/Prueba V.udv", 16384, &whole).size(), content.size());
  EXPECT_NE(server_.Log().find("LOGIN lector"), std::string::npos);
}

// The user "cortado" is expected to be served only 50000 of the 100000 bytes, and Download must
// report the copy as not whole.
TEST_F(FtpClientTest, ADroppedTransferIsNotWhole) {
  WriteFile(root_ / "datos.bin", std::string(100000, 'x'));
  FtpClient client;
  ASSERT_TRUE(ConnectAs(client, "cortado"));
  bool whole = true;
  const std::string bytes = Download(client, "datos.bin", 16384, &whole);
  EXPECT_FALSE(whole);
  EXPECT_EQ(bytes.size(), 50000u);
  EXPECT_NE(client.LastError(), 0);  // libcurl's partial file, or our count against the size
}

TEST_F(FtpClientTest, WritesListsAndDeletesAndTheReadOnlyUserIsRefused) {
  FtpClient writer;
  ASSERT_TRUE(ConnectAs(writer, "usuario"));
  const std::string content(40000, 'a');
  // Writing into a folder the server lacks fails with handle 0; once the folder exists, the same
  // call succeeds.
  int handle = writer.OpenFileWrite("/subida/nuevo.txt");
  EXPECT_EQ(handle, 0) << "the folder does not exist yet";
  std::filesystem::create_directories(root_ / "subida");
  handle = writer.OpenFileWrite("/subida/nuevo.txt");
  ASSERT_GT(handle, 0) << writer.ErrorDescription();
  // The 40000 bytes go out as 16384, 16384 and 7232, the last chunk being the remainder capped by
  // min.
  for (size_t at = 0; at < content.size(); at += 16384)
    ASSERT_TRUE(writer.WriteFile(handle, content.data() + at, std::min<size_t>(16384, content.size() - at)));
  EXPECT_TRUE(writer.CloseFile(handle));
  EXPECT_EQ(ReadAll(root_ / "subida" / "nuevo.txt"), content);

  WriteFile(root_ / "subida" / "b.DBF", "b");
  WriteFile(root_ / "subida" / "c.txt", "c");
  // Masks match without regard to case, so *.dbf finds b.DBF and not c.txt; a bare trailing slash
  // lists all three files, nuevo.txt included.
  auto names = writer.Directory("/subida/*.dbf");
  EXPECT_EQ(names, std::vector<std::string>{"b.DBF"});
  names = writer.Directory("/subida/");
  EXPECT_EQ(names.size(), 3u);
  EXPECT_TRUE(writer.DeleteFile("/subida/c.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "subida" / "c.txt"));
  // A second delete of the same file must fail.
  EXPECT_FALSE(writer.DeleteFile("/subida/c.txt"));

  FtpClient reader;
  ASSERT_TRUE(ConnectAs(reader, "lector"));
  // The read-only user "lector" can neither create nor delete a file, and b.DBF survives the
  // attempt.
  EXPECT_EQ(reader.OpenFileWrite("/subida/otro.txt"), 0);
  EXPECT_NE(reader.LastError(), 0);
  EXPECT_FALSE(reader.DeleteFile("/subida/b.DBF"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "subida" / "b.DBF"));
}

TEST_F(FtpClientTest, RefusedNamesAndEncodedPaths) {
  FtpClient client;
  ASSERT_TRUE(ConnectAs(client, "usuario"));
  const std::string host = "ftp://" + server_.address() + "/";
  // A leading slash becomes %2F after the host's slash, spaces and UTF-8 bytes are
  // percent-encoded, and a trailing slash stays as it is.
  EXPECT_EQ(client.RemoteUrl("/UpdateV/x"), host + "%2FUpdateV/x");
  EXPECT_EQ(client.RemoteUrl("a b/año.txt"), host + "a%20b/a%C3%B1o.txt");
  EXPECT_EQ(client.RemoteUrl("dir/"), host + "dir/");
  // Names holding CR/LF, NUL, a newline, or a parent step by slash or backslash must be refused
  // with kRefusedName by both OpenFile and DeleteFile. The NUL case needs the length constructor,
  // or the string would end at the NUL.
  for (std::string name : {std::string("a\r\nDELE x"), std::string("../fuera"), std::string("a/../../b"), std::string("a\\..\\b"),
                           std::string("a\0b", 3), std::string("x\n")}) {
    EXPECT_EQ(client.OpenFile(name), 0);
    EXPECT_EQ(client.LastError(), FtpClient::kRefusedName);
    EXPECT_FALSE(client.DeleteFile(name));
    EXPECT_EQ(client.LastError(), FtpClient::kRefusedName);
  }
}

TEST_F(FtpClientTest, FailedConnectionsSayWhyWithoutThePassword) {
  FtpClient wrong;
  wrong.set_user("usuario");
  wrong.set_password("otra-clave-secreta");
  ASSERT_TRUE(wrong.Open());
  EXPECT_FALSE(wrong.Connect(server_.address()));
  // The failure text must not echo the password, yet it must still say something.
  EXPECT_EQ(wrong.ErrorDescription().find("otra-clave-secreta"), std::string::npos);
  EXPECT_FALSE(wrong.ErrorDescription().empty());

  FtpClient tls;
  // Requiring TLS is expected to fail against this loopback server, while kNone connects in plain
  // text.
  EXPECT_FALSE(ConnectAs(tls, "usuario", kit::FtpTls::kRequire));
  EXPECT_EQ(tls.ErrorDescription().find(server_.password()), std::string::npos);
  FtpClient plain;
  EXPECT_TRUE(ConnectAs(plain, "usuario", kit::FtpTls::kNone));

  FtpClient bad_address;
  ASSERT_TRUE(bad_address.Open());
  // An address holding a path and an @ is refused, leaves the client disconnected, and later file
  // calls return 0.
  EXPECT_FALSE(bad_address.Connect("host/ruta@x"));
  EXPECT_FALSE(bad_address.connected());
  EXPECT_EQ(bad_address.OpenFile("x"), 0);

  const std::string address = server_.address();
  // With the server stopped, connecting must fail in under two seconds rather than hang.
  server_.Stop();
  FtpClient stopped;
  const auto start = std::chrono::steady_clock::now();
  stopped.set_user("usuario");
  ASSERT_TRUE(stopped.Open());
  EXPECT_FALSE(stopped.Connect(address));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A * must cover the whole rest of the name, so movs.dbf.bak fails *.dbf. A ? needs exactly one
// character and fails on an empty name, while an empty mask matches an empty name.
TEST(FtpMaskTest, WildcardsIgnoreCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.dbf", "MOVS.DBF", true}, {"*.dbf", "movs.dbf.bak", false}, {"m?vs.*", "movs.cdx", true},
      {"*", "x", true},            {"a*b*c", "aXXbYYc", true},       {"a*b*c", "aXXbYY", false},
      {"?", "", false},            {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::FtpMaskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

}  // namespace
