#include "helpers/vfile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "helpers/vfilefunctions.h"
#include "helpers/vtoolsdisk.h"
#include "helpers/vtoolsimages.h"
#include "platform/xbase/expression.h"
#include "support/file_bytes.h"
#include "support/killing_env.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;
using testing_support::TempFolder;

using testing_support::RunInChild;

std::shared_ptr<vFile> OpenFile(const std::string& path, int mode = 2) {
  auto file = std::make_shared<vFile>();
  file->New(path, mode);
  return file;
}

class vFileTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& bytes, const std::string& name = "data.bin") {
    const std::string path = folder_.File(name);
    WriteWholeFile(path, bytes);
    return path;
  }
  TempFolder folder_;
};

// The login relies on it: while one station holds a user file exclusively, every other open
// of it fails with the Windows sharing error 32, and the file counts as not free.
TEST_F(vFileTest, ExclusiveOpenRefusesOtherProcessesWithError32) {
  const std::string path = Make("user file");
  auto holder = OpenFile(path, 16 + 2);
  ASSERT_TRUE(holder->Open());
  EXPECT_EQ(RunInChild([&] {
              auto other = OpenFile(path, 0 + 64);
              if (other->Open() || other->nError() != 32 || other->hFile() != -1) return 1;
              if (VISFILELOCKED(path)) return 2;
              return 0;
            }),
            0);
  holder->Close();
  EXPECT_EQ(holder->hFile(), 0);
  EXPECT_EQ(RunInChild([&] {
              auto other = OpenFile(path, 16 + 2);
              return other->Open() && other->nError() == 0 && VISFILELOCKED(path) == false ? 0 : 1;
            }),
            0);
  EXPECT_TRUE(VISFILELOCKED(path));
}

TEST_F(vFileTest, ShareModesDecideWhichSecondOpenIsRefused) {
  struct Case {
    int first_mode;
    int second_mode;
    int expected_error;
  };
  const Case cases[] = {
      {0 + 64, 2 + 64, 0},    // deny none lets others write
      {2 + 32, 0 + 64, 0},    // deny write lets others read
      {2 + 32, 2 + 64, 32},   // but not write
      {0 + 64, 2 + 32, 0},    // deny write is fine while the others only read
      {2 + 64, 0 + 32, 32},   // but fails while another open may write
      {0 + 48, 0 + 64, 32},   // deny read
      {0 + 16, 0 + 64, 32},   // exclusive
      {0 + 64, 0 + 16, 32},   // exclusive needs nobody else
      {0, 2, 0},              // compatibility mode shares
  };
  const std::string path = Make("0123456789");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_mode << " then " << c.second_mode);
    auto first = OpenFile(path, c.first_mode);
    ASSERT_TRUE(first->Open());
    auto second = OpenFile(path, c.second_mode);
    EXPECT_EQ(second->nError(), c.expected_error);
    EXPECT_EQ(second->Open(), c.expected_error == 0);
  }
}

TEST_F(vFileTest, NewCreatesAMissingFileAndCreateEmptiesAnExistingOne) {
  const std::string path = folder_.File("new.txt");
  auto file = OpenFile(path, 0);
  EXPECT_TRUE(file->Open());
  EXPECT_EQ(file->nLen(), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(file->PutStr("hola"), 4);  // a new file is open for writing whatever the mode
  file->Close();

  auto again = std::make_shared<vFile>();
  again->Create(path, 0);
  EXPECT_TRUE(again->Open());
  EXPECT_EQ(again->nLen(), 0);
  EXPECT_EQ(ReadWholeFile(path), "");
}

TEST_F(vFileTest, CreateOfAFileHeldOpenElsewhereOpensNothingAndKeepsItsContent) {
  const std::string path = Make("keep me");
  auto holder = OpenFile(path, 0 + 64);
  auto file = std::make_shared<vFile>();
  file->Create(path, 2);
  EXPECT_FALSE(file->Open());
  EXPECT_EQ(file->nError(), 32);
  EXPECT_EQ(ReadWholeFile(path), "keep me");
}

TEST_F(vFileTest, MissingFileInAMissingFolderReportsItsError) {
  auto file = OpenFile(folder_.File("no/such/folder/x.txt"), 0);
  EXPECT_FALSE(file->Open());
  EXPECT_NE(file->nError(), 0);
  EXPECT_EQ(file->nGetByte(), -1);
  EXPECT_EQ(file->ReadLine(), "");
}

TEST_F(vFileTest, TypedReadsAreLittleEndianSignedAndMinusOneAtTheEnd) {
  const std::string path = Make(std::string("\x01\xFE\xFF\x34\x12\xFF\xFF\xFF\x7F\xFE\xFF\xFF\xFF\x02\x00\x00\x00\xAB", 18));
  auto file = OpenFile(path, 0);
  EXPECT_EQ(file->nGetByte(), 1);
  EXPECT_EQ(file->nGetWord(), -2);          // FE FF
  EXPECT_EQ(file->nGetWord(), 0x1234);      // 34 12
  EXPECT_EQ(file->nGetDWord(), 0x7FFFFFFF); // FF FF FF 7F
  EXPECT_EQ(file->nGetQWord(), -2.0 + 2.0 * 4294967296.0);
  EXPECT_EQ(file->nRecNo(), 17);
  EXPECT_EQ(file->nGetWord(), -1);          // one byte left
  EXPECT_EQ(file->nRecNo(), 17);
  EXPECT_EQ(file->nGetByte(), 0xAB);
  EXPECT_TRUE(file->lEoF());
  EXPECT_EQ(file->nGetByte(), -1);
  file->GoTop();
  EXPECT_TRUE(file->lBoF());
  EXPECT_EQ(file->cGetStr(100).size(), 18u);
  file->GoTo(16);
  EXPECT_FALSE(file->nGetLong(8).has_value());
  file->GoTo(1);
  EXPECT_EQ(file->nGetLong(2), std::string("\xFE\xFF"));
  file->Skip(-100);  // before the start: the position stays
  EXPECT_EQ(file->nRecNo(), 3);
}

TEST_F(vFileTest, WritesAndAppendsKeepTheLengthTheObjectKnows) {
  const std::string path = Make("abcdef");
  auto file = OpenFile(path, 2);
  file->GoTo(2);
  EXPECT_EQ(file->PutWord(0x4241), 2);
  EXPECT_EQ(file->PutByte(0x5A), 1);
  EXPECT_EQ(file->AppByte('!'), 7);
  EXPECT_EQ(file->AppWord(0x0A0D), 2);
  EXPECT_EQ(file->AppStr("fin"), 3);
  EXPECT_EQ(file->nLen(), 12);
  file->Close();
  EXPECT_EQ(ReadWholeFile(path), "abABZf!\r\nfin");
}

TEST_F(vFileTest, ReadLineEndsAtCarriageReturnLineFeedOrLineFeedAlone) {
  // A carriage return takes the byte after it only when that byte is a line feed.
  const std::string path = Make("uno\r\ndos\ntres\rcuatro\r\n\r\nultima");
  auto file = OpenFile(path, 0);
  const char* expected[] = {"uno", "dos", "tres", "cuatro", "", "ultima"};
  for (const char* line : expected) {
    ASSERT_FALSE(file->lEoF());
    EXPECT_EQ(file->ReadLine(), line);
  }
  EXPECT_TRUE(file->lEoF());
  EXPECT_EQ(file->ReadLine(), "");

  EXPECT_EQ(OpenFile(Make("", "empty.txt"), 0)->ReadLine(), "");
}

TEST_F(vFileTest, ReadLineHandlesABreakAcrossItsReadBlocks) {
  const std::string first(255, 'a');
  const std::string second(600, 'b');
  auto file = OpenFile(Make(first + "\r\n" + second + "\r\nc"), 0);
  EXPECT_EQ(file->ReadLine(), first);
  EXPECT_EQ(file->ReadLine(), second);
  EXPECT_EQ(file->ReadLine(), "c");
}

// A file whose reads answer nothing from `fail_from` on, with an I/O error: a failing disk.
class FailingReadsEnv : public os::EnvWrapper {
 public:
  explicit FailingReadsEnv(uint64_t fail_from) : EnvWrapper(os::Env::Default()), fail_from_(fail_from) {}

  os::Status OpenFile(const std::string& path, const os::OpenOptions& options,
                      std::unique_ptr<os::File>& file) override {
    os::Status status = target()->OpenFile(path, options, file);
    if (status.ok()) file = std::make_unique<FailingFile>(std::move(file), fail_from_);
    return status;
  }

 private:
  class FailingFile : public os::FileWrapper {
   public:
    FailingFile(std::unique_ptr<os::File> file, uint64_t fail_from) : FileWrapper(std::move(file)), fail_from_(fail_from) {}
    os::Status ReadSomeAt(uint64_t offset, std::span<std::byte> buffer, size_t& bytes_read) override {
      bytes_read = 0;
      if (offset >= fail_from_) return os::Status::Error(os::ErrorKind::kIo, 5, "disk", "read");
      return FileWrapper::ReadSomeAt(offset, buffer.first(std::min<size_t>(buffer.size(), fail_from_ - offset)),
                                     bytes_read);
    }

   private:
    uint64_t fail_from_;
  };
  uint64_t fail_from_;
};

// A reader loop (`while !lEoF() ReadLine()`) must end whatever happens to the file under it:
// another station makes it shorter, the disk fails, or the system reports a size the file does
// not hold. Each case is read with a bound on the lines, so a hang shows as a failure.
TEST_F(vFileTest, ReaderLoopsEndWhenTheFileEndsEarlierThanItsSize) {
  auto read_all = [](vFile& file) {
    std::string text;
    int lines = 0;
    while (file.Open() && !file.lEoF() && lines < 1000) {
      text += file.ReadLine() + "|";
      ++lines;
    }
    EXPECT_LT(lines, 1000) << "the reader never reached the end";
    return text;
  };

  const std::string path = Make("uno\r\ndos\r\ntres\r\n" + std::string(3000, 'x') + "\r\n");
  auto shrinking = OpenFile(path, 0);
  EXPECT_EQ(shrinking->ReadLine(), "uno");
  std::filesystem::resize_file(path, 8);  // another station rewrites it shorter
  EXPECT_EQ(read_all(*shrinking), "dos|");
  EXPECT_EQ(shrinking->nLen(), 8);

  FailingReadsEnv failing(7);
  vFile broken(&failing);
  broken.New(path, 0);
  EXPECT_EQ(read_all(broken), "uno|do|");
  EXPECT_EQ(broken.nError(), 5);  // the read's failure is kept for the caller

  // Files of /sys report 4096 bytes and hold a few; those of /proc report none.
  for (const char* system_file : {"/sys/class/net/lo/mtu", "/proc/self/status"}) {
    if (!std::filesystem::exists(system_file)) continue;
    auto file = OpenFile(system_file, 0);
    EXPECT_FALSE(read_all(*file).empty()) << system_file;
    EXPECT_FALSE(VREADFILE(system_file).empty()) << system_file;
  }
}

TEST_F(vFileTest, CountFindsNonOverlappingOccurrencesAcrossBlocksAndKeepsThePosition) {
  EXPECT_EQ(OpenFile(Make("a\r\nb\r\nc\r\n"), 0)->Count(), 3);
  EXPECT_EQ(OpenFile(Make("", "empty"), 0)->Count(), 0);
  EXPECT_EQ(OpenFile(Make("aaaaa", "aaaaa"), 0)->Count("aa"), 2);
  // A line break split by the 2048-byte block border, and one at a border.
  std::string text(2047, 'x');
  text += "\r\n" + std::string(2046, 'y') + "\r\n" + std::string(10, 'z');
  auto file = OpenFile(Make(text, "long"), 0);
  file->GoTo(100);
  EXPECT_EQ(file->Count(), 2);
  EXPECT_EQ(file->nRecNo(), 100);
  EXPECT_EQ(OpenFile(Make(std::string(6000, 'a'), "as"), 0)->Count("aaa"), 2000);
}

TEST_F(vFileTest, SeekFindsTextAcrossTheBlockBorderInBothDirections) {
  std::string text(2046, '.');
  text += "NEEDLE";  // bytes 2046 to 2051
  text += std::string(3000, '.');
  text += "needle";  // bytes 5052 to 5057
  text += "...";
  auto file = OpenFile(Make(text), 0);
  EXPECT_TRUE(file->Seek("NEEDLE"));
  EXPECT_EQ(file->nRecNo(), 2046);
  file->Skip(1);
  EXPECT_FALSE(file->Seek("NEEDLE"));
  EXPECT_EQ(file->nRecNo(), 2047);  // a failed search keeps the position
  EXPECT_TRUE(file->Seek("NEEDLE", 0, 1));  // the file's bytes upper-cased
  EXPECT_EQ(file->nRecNo(), 5052);

  file->GoBottom();
  EXPECT_TRUE(file->Seek("NEEDLE", 1));
  EXPECT_EQ(file->nRecNo(), 2046);
  file->GoTo(2050);  // the occurrence does not end before the position
  EXPECT_FALSE(file->Seek("NEEDLE", 1));
  EXPECT_EQ(file->nRecNo(), 2050);
  file->GoBottom();
  EXPECT_TRUE(file->Seek("needle", 1, 2));
  EXPECT_EQ(file->nRecNo(), 5052);
}

TEST_F(vFileTest, InsBytesAndDelBytesRewriteTheFileInPlace) {
  const std::string original = "0123456789ABCDEFGHIJ";
  const std::string path = Make(original);
  auto file = OpenFile(path, 2);
  file->GoTo(10);
  ASSERT_TRUE(file->InsBytes(3));
  EXPECT_EQ(file->nLen(), 23);
  EXPECT_EQ(file->nRecNo(), 10);
  EXPECT_EQ(file->nMode(), 18);
  EXPECT_EQ(ReadWholeFile(path), "0123456789   ABCDEFGHIJ");

  file->GoTo(2);
  ASSERT_TRUE(file->DelBytes(4));
  EXPECT_EQ(file->nLen(), 19);
  EXPECT_EQ(file->nRecNo(), 2);
  EXPECT_EQ(ReadWholeFile(path), "016789   ABCDEFGHIJ");
  EXPECT_EQ(file->cGetStr(3), "678");

  file->GoBottom();
  ASSERT_TRUE(file->InsBytes(2));  // at the end: appended
  EXPECT_EQ(ReadWholeFile(path), "016789   ABCDEFGHIJ  ");
  EXPECT_FALSE(file->InsBytes(0));
  EXPECT_FALSE(file->DelBytes(-1));
  file->Close();
  // Only the file is left: no temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}

TEST_F(vFileTest, InsBytesLeavesTheFileWholeWhenAnotherOpenKeepsItFromBeingReplaced) {
  const std::string path = Make("0123456789ABCDEFGHIJ", "my.data.bin");
  auto file = OpenFile(path, 2 + 64);
  auto reader = OpenFile(path, 0 + 64);
  file->GoTo(5);
  EXPECT_FALSE(file->InsBytes(3));
  EXPECT_FALSE(file->DelBytes(3));
  EXPECT_EQ(ReadWholeFile(path), "0123456789ABCDEFGHIJ");
  EXPECT_TRUE(file->Open());
  EXPECT_EQ(file->nRecNo(), 5);
  EXPECT_EQ(file->nLen(), 20);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
  file->Close();
  reader->GoTo(5);
  EXPECT_FALSE(reader->InsBytes(1));  // alone now, but opened for reading only
  EXPECT_EQ(ReadWholeFile(path), "0123456789ABCDEFGHIJ");
}

TEST_F(vFileTest, NoExtIsTheTextBeforeTheFirstDot) {
  EXPECT_EQ(NOEXT(" Params.dbf "), "Params");
  EXPECT_EQ(NOEXT("a.b.c"), "a");
  EXPECT_EQ(NOEXT(" sin "), "sin");
}

TEST_F(vFileTest, TheLanguageDrivesTheObjectThroughItsMethods) {
  RegisterFileFunctions();
  const std::string path = Make("primera\r\nsegunda\r\n", "script.txt");
  xbase::CompileOptions options;
  options.registry = &xbase::FullRegistry();
  const xbase::Value line =
      xbase::EvaluateText("VFILE():New(\"" + path + "\", 0):ReadLine()", options);
  ASSERT_TRUE(line.is_text());
  EXPECT_EQ(line.text(), "primera");
  const xbase::Value count = xbase::EvaluateText("VFILE():New(\"" + path + "\"):Count()", options);
  EXPECT_EQ(count.number(), 2);
  EXPECT_FALSE(xbase::SafeRegistry().Has("VFILE"));
}

}  // namespace
