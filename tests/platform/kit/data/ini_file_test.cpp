/*
 * Tests IniFile and IniText against the way GetPrivateProfileString reads INI files, and against
 * edits that must change only their own lines. Table-driven cases write real bytes into a fresh
 * TempFolder, then compare what is read back or the exact bytes left after an edit. Further tests
 * cover code page 1252 and quoted round trips, and refusal of names and values that would break
 * the file's layout. Saves are also made to fail through a fault-injecting os::Env, an open
 * reader, kills at each step and an oversized file. A final loop runs edits over random junk text
 * and checks that sections it does not target are untouched.
 */
#include "platform/kit/data/ini_file.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/killing_env.h"
#include "support/temp_folder.h"

namespace kit {
namespace {

using testing_support::TempFolder;

// Binary mode keeps CRLF and LF endings exactly as given.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// nullopt when the file cannot be opened, so edit cases can tell "no file" apart from an empty
// file.
std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Unsorted, so callers compare only counts or a single-name list.
std::vector<std::string> FolderNames(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(item.path().filename().string());
  }
  return names;
}

// Passed as the default to ReadString so an absent entry reads differently from an empty value.
constexpr const char* kMissing = "<missing>";

// What GetPrivateProfileString gives for one entry of a real file.
struct ReadCase {
  const char* name;
  std::string file;  // empty: no file at all
  const char* section;
  const char* entry;
  const char* expected;  // kMissing: the caller's default
};

TEST(IniFileTest, ReadsEntriesTheWayWindowsDoes) {
  using namespace std::string_literals;
  // The junk case uses a std::string literal so its embedded NUL bytes are kept. Built from a
  // plain char pointer, it would stop at the first NUL.
  const ReadCase cases[] = {
      {"plain CRLF", "[DIR]\r\nDatos=C:\\Datos\\\r\n", "DIR", "Datos", "C:\\Datos\\"},
      {"LF only", "[A]\nx=1\ny=2\n", "A", "y", "2"},
      {"no final newline", "[A]\r\nx=1", "A", "x", "1"},
      {"names ignore ASCII case", "[config]\r\ndatos=x\r\n", "CONFIG", "DATOS", "x"},
      {"names ignore 1252 case", "[Configuraci\xF3n]\r\nA\xD1O=2024\r\n", "CONFIGURACI\xD3N", "a\xF1o", "2024"},
      {"blanks around names and value", "[ DIR ]\r\n \t Datos  =  C:\\x  \t\r\n", "dir", "datos", "C:\\x"},
      {"blanks inside a name", "[A]\r\nMi Entrada = v\r\n", "A", "Mi Entrada", "v"},
      {"double quotes keep inner blanks", "[A]\r\nNombre=  \"  Juan  \"  \r\n", "A", "Nombre", "  Juan  "},
      {"single quotes", "[A]\r\nNombre='Juan'\r\n", "A", "Nombre", "Juan"},
      {"quotes that do not match stay", "[A]\r\nNombre=\"Juan'\r\n", "A", "Nombre", "\"Juan'"},
      {"only one pair of quotes goes", "[A]\r\nNombre=\"\"Juan\"\"\r\n", "A", "Nombre", "\"Juan\""},
      {"a lone quote stays", "[A]\r\nq=\"\r\n", "A", "q", "\""},
      {"semicolon inside a value is text", "[Vistas]\r\nv=0&1101;x\r\n", "Vistas", "v", "0&1101;x"},
      {"equals sign inside a value", "[A]\r\nf=a=b\r\n", "A", "f", "a=b"},
      {"empty value is not missing", "[A]\r\nVacio=\r\n", "A", "Vacio", ""},
      {"first entry wins", "[A]\r\nx=1\r\nX=2\r\n", "A", "x", "1"},
      {"first section wins", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=2\r\nz=3\r\n", "A", "z", kMissing},
      {"text after the bracket", "[A] ; notas\r\nx=1\r\n", "A", "x", "1"},
      {"entries before any section", "x=0\r\n[A]\r\n", "A", "x", kMissing},
      {"comment line", "[A]\r\n;x=1\r\n  ; y=1\r\nx=2\r\n", "A", "x", "2"},
      {"commented name is not an entry", "[A]\r\n;x=1\r\n", "A", ";x", kMissing},
      {"line without equals", "[A]\r\nbasura\r\nx=1\r\n", "A", "basura", kMissing},
      {"unclosed bracket ends the section", "[A]\r\nx=1\r\n[B\r\ny=2\r\n", "A", "y", kMissing},
      {"good section after unclosed bracket", "[A]\r\n[B\r\n[C]\r\nz=3", "C", "z", "3"},
      {"empty section name", "[]\r\nx=1\r\n", "", "x", "1"},
      {"binary junk around", "\x01\xFF[\x00\x02\r\n\x00=\x7F\n[A]\nx=1\n"s, "A", "x", "1"},
      {"UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "1"},
      {"missing section", "[A]\r\nx=1\r\n", "B", "x", kMissing},
      {"missing file", "", "A", "x", kMissing},
  };
  for (const ReadCase& test : cases) {
    TempFolder folder;
    std::string path = folder.File("prueba.ini");
    // An empty case string writes nothing, which is how the missing-file case gets no file.
    if (!test.file.empty()) WriteBytes(path, test.file);
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(test.section, test.entry, kMissing), test.expected) << test.name;
  }
}

TEST(IniFileTest, ListsSectionsAndEntriesInFileOrder) {
  TempFolder folder;
  std::string path = folder.File("lista.ini");
  WriteBytes(path,
             "x=antes\r\n[Vistas]\r\nClientes_General=0&111\r\n; vista vieja\r\nbasura\r\n"
             "clientes_general=0&000\r\nConceptos_General = \"0&10\" \r\n[DIR]\r\nDatos=D\r\n"
             "[VISTAS]\r\nOtra=1\r\n[Vacia]\r\n");
  IniFile ini(path);
  // Each section is listed once, in the spelling of its first occurrence, so the later [VISTAS] is
  // left out. The entry before any section belongs to none.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Vistas", "DIR", "Vacia"}));
  // Only the first [Vistas] block counts. The comment and the line without '=' are skipped, the
  // later lowercase duplicate is dropped, and the quotes around 0&10 are stripped.
  EXPECT_EQ(ini.SectionEntries("vistas"),
            (std::vector<IniEntry>{{"Clientes_General", "0&111"}, {"Conceptos_General", "0&10"}}));
  EXPECT_TRUE(ini.SectionEntries("Vacia").empty());
  EXPECT_TRUE(ini.SectionEntries("Falta").empty());
  // A missing file lists no sections and is not an error.
  EXPECT_TRUE(IniFile(folder.File("no-existe.ini")).SectionNames().empty());
}

// One edit on a real file and the exact bytes it must leave.
struct EditCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file
  std::function<os::Status(IniFile&)> edit;
  std::optional<std::string> after;   // nullopt: still no file
};

TEST(IniFileTest, EditsChangeOnlyTheirOwnLines) {
  // Each case pairs the starting bytes with the exact bytes expected afterwards, so any change to
  // a line the edit should not touch makes it fail.
  const EditCase cases[] = {
      {"replace keeps the name's spelling, other lines and LF endings",
       "; Ajustes\n[DIR]\nDatos=C:\\Datos\\\n\n[Config]\nmayusculas = Si   ; nota\nColor=1\n",
       [](IniFile& ini) { return ini.WriteString("config", "MAYUSCULAS", "No"); },
       "; Ajustes\n[DIR]\nDatos=C:\\Datos\\\n\n[Config]\nmayusculas=No\nColor=1\n"},
      {"new entry goes after the section's last entry",
       "[DIR]\r\nDatos=a\r\n; sigue la config\r\n\r\n[Config]\r\nx=1\r\n",
       [](IniFile& ini) { return ini.WriteString("dir", "Temp", "C:\\Tmp"); },
       "[DIR]\r\nDatos=a\r\nTemp=C:\\Tmp\r\n; sigue la config\r\n\r\n[Config]\r\nx=1\r\n"},
      {"empty last section without newline", "[A]\r\nx=1\r\n[B]",
       [](IniFile& ini) { return ini.WriteString("B", "y", "2"); }, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"new section after a last line without newline", "[A]\r\nx=1",
       [](IniFile& ini) { return ini.WriteString("Nueva", "y", "2"); }, "[A]\r\nx=1\r\n\r\n[Nueva]\r\ny=2\r\n"},
      {"new section after a blank line", "[A]\nx=1\n\n",
       [](IniFile& ini) { return ini.WriteString("B", "y", "2"); }, "[A]\nx=1\n\n[B]\r\ny=2\r\n"},
      {"missing file is created", std::nullopt,
       [](IniFile& ini) { return ini.WriteString(" A ", " x ", "1"); }, "[A]\r\nx=1\r\n"},
      {"value that would lose its blanks is quoted", "[A]\r\nx=1\r\n",
       [](IniFile& ini) { return ini.WriteString("A", "x", " a "); }, "[A]\r\nx=\" a \"\r\n"},
      {"delete entry removes its duplicates too",
       "[A]\r\nx=1\r\ny=2\r\nX=3\r\n[B]\r\nx=4\r\n[a]\r\nx=5\r\n",
       [](IniFile& ini) { return ini.DeleteEntry("A", "x"); }, "[A]\r\ny=2\r\n[B]\r\nx=4\r\n[a]\r\nx=5\r\n"},
      {"delete section removes every occurrence with its comments",
       "[A]\r\nx=1\r\n[B]\r\n; de B\r\ny=2\r\n\r\n[C]\r\nz=3\r\n[b]\r\nw=4",
       [](IniFile& ini) { return ini.DeleteSection("B"); }, "[A]\r\nx=1\r\n[C]\r\nz=3\r\n"},
      {"deleting a missing entry changes nothing", "[A]\nx=1",
       [](IniFile& ini) { return ini.DeleteEntry("A", "y"); }, "[A]\nx=1"},
      {"deleting from a missing file creates nothing", std::nullopt,
       [](IniFile& ini) { return ini.DeleteSection("A"); }, std::nullopt},
  };
  for (const EditCase& test : cases) {
    TempFolder folder;
    std::string path = folder.File("edita.ini");
    if (test.before) WriteBytes(path, *test.before);
    IniFile ini(path);
    os::Status status = test.edit(ini);
    EXPECT_TRUE(status.ok()) << test.name << ": " << status.ToString();
    // Both sides are optional, so a nullopt "after" requires that the file does not exist.
    EXPECT_EQ(ReadBytes(path), test.after) << test.name;
    // Nothing is left beside the file.
    EXPECT_EQ(FolderNames(folder).size(), test.after ? 1u : 0u) << test.name;
  }
}

// The save replaces the file, so the new file must be given the old file's group read and write
// bits rather than default ones.
TEST(IniFileTest, SavedFileKeepsThePermissionsOfTheOldOne) {
  namespace fs = std::filesystem;
  TempFolder folder;
  IniFile ini(folder.File("compartido.ini"));
  WriteBytes(ini.path(), "[A]\r\nx=1\r\n");
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write;
  fs::permissions(ini.path(), shared);
  ASSERT_TRUE(ini.WriteString("A", "x", "2").ok());
  EXPECT_EQ(fs::status(ini.path()).permissions(), shared);
}

// DeleteEntry removes both x lines from the first [A] only. The read must then find nothing,
// because lookups stop at the first occurrence and do not fall through to x=3 in the later [a].
TEST(IniFileTest, DeletedEntryReadsAsMissingEvenWithALaterDuplicateSection) {
  TempFolder folder;
  IniFile ini(folder.File("dup.ini"));
  WriteBytes(ini.path(), "[A]\r\nx=1\r\nx=2\r\n[a]\r\nx=3\r\n");
  ASSERT_TRUE(ini.DeleteEntry("a", "X").ok());
  EXPECT_EQ(ini.ReadString("A", "x", kMissing), kMissing);
  ASSERT_TRUE(ini.DeleteSection("A").ok());
  // DeleteSection, unlike DeleteEntry, removes every occurrence, so no section is left.
  EXPECT_TRUE(ini.SectionNames().empty());
}

TEST(IniFileTest, ValuesRoundTripAsCodePage1252Bytes) {
  TempFolder folder;
  IniFile ini(folder.File("empresa.ini"));
  ASSERT_TRUE(ini.WriteString("Empresa", "Raz\xF3n", "Gesti\xF3n").ok());
  // 0xD3 is the code page 1252 capital of 0xF3, so the lookup also checks case folding beyond
  // ASCII.
  EXPECT_EQ(ini.ReadString("EMPRESA", "RAZ\xD3N"), "Gesti\xF3n");
  // Stored as the single byte 0xF3, never converted to UTF-8.
  EXPECT_EQ(ReadBytes(ini.path()), "[Empresa]\r\nRaz\xF3n=Gesti\xF3n\r\n");

  // Every value the reader would otherwise alter (outer blanks, paired quotes, an empty value,
  // high bytes) must be written so that it reads back unchanged. The check is on the value read
  // back, not on the stored form.
  const std::string values[] = {"  con blancos  ", "\"entre comillas\"", "'simples'", "", "a;b", "=",
                                "\"", "\xFF\x80\x81\xA0", "\t", "x\"", "\"'"};
  for (const std::string& value : values) {
    ASSERT_TRUE(ini.WriteString("Valores", "v", value).ok()) << value;
    EXPECT_EQ(ini.ReadString("Valores", "v", kMissing), value);
  }
}

TEST(IniFileTest, NamesAndValuesThatCannotBeStoredAreRefused) {
  TempFolder folder;
  IniFile ini(folder.File("seguro.ini"));
  const std::string original = "[A]\r\nx=1\r\n";
  WriteBytes(ini.path(), original);
  struct Refused {
    const char* section;
    const char* entry;
    const char* value;
  };
  // Refused inputs: values with line breaks; entry names that contain '=', start with ';' or '[',
  // or are only blanks; section names that are empty or contain ']' or a newline.
  const Refused cases[] = {
      {"A", "x", "1\r\n[Config]\r\nAdmin=.T."},  // a value may not smuggle in lines
      {"A", "x", "1\n"},        {"A", "a=b", "1"}, {"A", ";x", "1"}, {"A", "[x", "1"},
      {"A", "  ", "1"},         {"a]b", "x", "1"}, {"", "x", "1"},   {"A\nB", "x", "1"},
  };
  for (const Refused& test : cases) {
    os::Status status = ini.WriteString(test.section, test.entry, test.value);
    EXPECT_EQ(status.kind(), os::ErrorKind::kInvalid) << test.section << "/" << test.entry;
  }
  // None of the refusals may touch the file.
  EXPECT_EQ(ReadBytes(ini.path()), original);
}

// A file whose writes fail the way a full disk or a failed rename does, and whose INI can be
// made unreadable.
class FullDiskFile : public os::FileWrapper {
 public:
  explicit FullDiskFile(std::unique_ptr<os::File> file) : FileWrapper(std::move(file)) {}
  os::Status WriteAt(uint64_t offset, std::span<const std::byte> data) override {
    // Half of it lands, then the disk is full.
    static_cast<void>(target().WriteAt(offset, data.first(data.size() / 2)));
    return os::Status::Error(os::ErrorKind::kNoSpace, 28, path(), "write");
  }
};

enum class Fault { kDiskFull, kRename, kUnreadable };

class FaultyEnv : public os::EnvWrapper {
 public:
  // Wraps the default environment and injects one fault type.
  explicit FaultyEnv(Fault fault) : EnvWrapper(os::Env::Default()), fault_(fault) {}
  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    // kUnreadable fails every read-only open, so a save cannot even load the current text.
    if (fault_ == Fault::kUnreadable && options.access == os::Access::kRead) {
      return os::Status::Error(os::ErrorKind::kAccess, 13, path, "open");
    }
    os::Status status = target()->OpenFile(path, options, file);
    // Only read-write handles are wrapped, so reads of the original still succeed while the save's
    // writes fail.
    if (status.ok() && fault_ == Fault::kDiskFull && options.access == os::Access::kReadWrite) {
      file = std::make_unique<FullDiskFile>(std::move(file));
    }
    return status;
  }
  os::Status RenameFile(const std::string& from, const std::string& to) override {
    // Everything before the rename succeeds, so the save fails with its temporary fully written.
    if (fault_ == Fault::kRename) return os::Status::Error(os::ErrorKind::kIo, 5, from, "rename");
    return target()->RenameFile(from, to);
  }

 private:
  Fault fault_;
};

// For each fault, a write and a section delete both fail. The original bytes must survive, and no
// temporary may stay in the folder.
TEST(IniFileTest, FailedSaveLeavesTheOldFileWholeAndNothingBeside) {
  const std::string original = "[A]\r\nx=1\r\n; nota\r\n[B]\r\ny=2\r\n";
  for (Fault fault : {Fault::kDiskFull, Fault::kRename, Fault::kUnreadable}) {
    TempFolder folder;
    std::string path = folder.File("config.ini");
    WriteBytes(path, original);
    FaultyEnv env(fault);
    IniFile ini(path, &env);
    EXPECT_FALSE(ini.WriteString("A", "x", "un valor bastante largo").ok()) << static_cast<int>(fault);
    EXPECT_FALSE(ini.DeleteSection("B").ok()) << static_cast<int>(fault);
    EXPECT_EQ(ReadBytes(path), original) << static_cast<int>(fault);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"config.ini"}) << static_cast<int>(fault);
  }
}

TEST(IniFileTest, SaveWhileTheFileIsOpenElsewhereFailsAndKeepsIt) {
  TempFolder folder;
  IniFile ini(folder.File("abierto.ini"));
  const std::string original = "[A]\r\nx=1\r\n";
  WriteBytes(ini.path(), original);
  std::unique_ptr<os::File> reader;
  // A default open through another handle is enough to make the save fail with kSharing instead of
  // replacing a file in use.
  ASSERT_TRUE(os::Env::Default()->OpenFile(ini.path(), os::OpenOptions{}, reader).ok());
  EXPECT_EQ(ini.WriteString("A", "x", "2").kind(), os::ErrorKind::kSharing);
  EXPECT_EQ(ReadBytes(ini.path()), original);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"abierto.ini"});
  // Once the reader closes, the same save succeeds.
  reader.reset();
  ASSERT_TRUE(ini.WriteString("A", "x", "2").ok());
  EXPECT_EQ(ini.ReadString("A", "x"), "2");
}

// Saves killed at each of their steps leave temporaries; the next save, a minute on, removes
// those and nothing else: not a save's temporary that somebody holds open or that was written
// within the minute, not another INI's, not a name of another shape.
TEST(IniFileTest, TheNextSaveRemovesTheTemporariesOfSavesCutShort) {
  TempFolder folder;
  const std::string path = folder.File("app.ini");
  WriteBytes(path, "[A]\r\nx=1\r\n");
  // KillingEnv kills the child at step kill_at. Each round kills one step later until a save
  // completes, leaving the temporaries of the killed saves behind. A result of -SIGKILL means the
  // kill happened, and the bound of 20 stops a loop that never completes.
  for (int kill_at = 1;; ++kill_at) {
    const int result = testing_support::RunInChild([&] {
      testing_support::KillingEnv env(os::Env::Default(), kill_at);
      return IniFile(path, &env).WriteString("A", "x", "v" + std::to_string(kill_at)).ok() ? 0 : 1;
    });
    if (result == 0) break;
    ASSERT_EQ(result, -SIGKILL);
    ASSERT_LT(kill_at, 20);
  }
  std::vector<std::string> killed;
  for (const std::string& name : FolderNames(folder)) {
    // The killed saves' temporaries start with the INI's name followed by ".~".
    if (name.starts_with("app.ini.~")) killed.push_back(name);
  }
  ASSERT_FALSE(killed.empty()) << "no kill left a temporary";

  struct Case {
    std::string name;
    bool old;
    bool held;
    bool removed;
  };
  // The decoys cover a held file, a recent file, another INI's temporary, and names differing by
  // length, letter case or suffix. None of them may be removed.
  std::vector<Case> cases = {
      {"app.ini.~0badf00d", true, true, false},   // a save of another station still under way
      {"app.ini.~12345678", false, false, false}, // written within the minute
      {"otra.ini.~12345678", true, false, false}, // another INI's
      {"app.ini.~1234567", true, false, false},   // not the shape of a save's temporary
      {"app.ini.~ABCDEF12", true, false, false},
      {"app.ini.~12345678.bak", true, false, false},
  };
  // The killed saves' own temporaries are backdated and not held, so the next save must remove
  // each of them.
  for (const std::string& name : killed) cases.push_back({name, true, false, true});
  std::vector<std::unique_ptr<os::File>> holders;
  for (const Case& c : cases) {
    // The killed temporaries already exist; only the decoys need writing.
    if (!std::filesystem::exists(folder.File(c.name))) WriteBytes(folder.File(c.name), "[A]\r\nx=0\r\n");
    if (c.old) {
      // Backdated two minutes, past the one-minute age a temporary must reach before it is
      // removed.
      std::filesystem::last_write_time(folder.File(c.name),
                                       std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
    }
    if (c.held) {
      holders.emplace_back();
      // Handles stay open in holders until the end of the test, so this file is in use during the
      // save.
      ASSERT_TRUE(os::Env::Default()->OpenFile(folder.File(c.name), os::OpenOptions{}, holders.back()).ok());
    }
  }
  IniFile ini(path);
  ASSERT_TRUE(ini.WriteString("A", "x", "final").ok());
  EXPECT_EQ(ini.ReadString("A", "x"), "final");
  for (const Case& c : cases) {
    EXPECT_EQ(std::filesystem::exists(folder.File(c.name)), !c.removed) << c.name;
  }
}

// resize_file pads the file to one byte over the limit. Load refuses it, ReadString returns the
// default, and a save is refused rather than rewriting a file it could not read whole; the size
// check shows it untouched.
TEST(IniFileTest, OversizedFileIsRefusedNotReplaced) {
  TempFolder folder;
  std::string path = folder.File("enorme.ini");
  WriteBytes(path, "[A]\r\nx=1\r\n");
  std::filesystem::resize_file(path, IniFile::kMaxFileSize + 1);
  IniFile ini(path);
  IniText text;
  EXPECT_EQ(ini.Load(text).kind(), os::ErrorKind::kInvalid);
  EXPECT_EQ(ini.ReadString("A", "x", kMissing), kMissing);
  EXPECT_EQ(ini.WriteString("A", "x", "2").kind(), os::ErrorKind::kInvalid);
  EXPECT_EQ(std::filesystem::file_size(path), IniFile::kMaxFileSize + 1);
}

// Whatever junk a file holds, an edit does what it says and leaves every other section's entries
// as they read before.
TEST(IniFileTest, EditsOnJunkTextKeepTheirPromises) {
  // Structural characters, the case pairs a/A and 0xE1/0xC1, blanks, quotes and NUL, so random
  // strings hit the parser's edge cases.
  const char alphabet[] = {'[', ']', '=', ';', '\r', '\n', ' ', '\t', '"', '\'', 'a', 'A', 'b', '\xE1', '\xC1', '\0'};
  // A fixed seed makes every round reproducible, and each failure prints its junk.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<size_t> length(0, 60);
  for (int round = 0; round < 500; ++round) {
    std::string junk;
    for (size_t i = length(random); i > 0; --i) junk += alphabet[pick(random)];
    IniText text(junk);
    // The sections the edits must not touch: every one but "a" (names compare without case).
    std::vector<std::string> sections = text.SectionNames();
    auto other_sections = [&sections](const IniText& current) {
      std::vector<std::vector<IniEntry>> entries;
      for (const std::string& name : sections) {
        if (name != "a" && name != "A") entries.push_back(current.SectionEntries(name));
      }
      return entries;
    };
    const std::vector<std::vector<IniEntry>> before = other_sections(text);

    // The entry name 0xC1 is looked up as 0xE1, and the section as "A", so the write and read
    // check case folding. The value's outer blanks must survive too.
    ASSERT_TRUE(text.WriteString("a", "\xC1", " v\xE1lor ")) << junk;
    EXPECT_EQ(text.Find("A", "\xE1"), " v\xE1lor ") << junk;
    EXPECT_EQ(other_sections(text), before) << junk;
    // After the entry is deleted, a lookup with the other spelling must find nothing.
    text.DeleteEntry("A", "\xE1");
    EXPECT_EQ(text.Find("a", "\xC1"), std::nullopt) << junk;
    // After the section is deleted no occurrence may remain, and the other sections must still
    // read as before.
    text.DeleteSection("a");
    EXPECT_FALSE(text.HasSection("A")) << junk;
    EXPECT_EQ(other_sections(text), before) << junk;
  }
}

}  // namespace
}  // namespace kit
