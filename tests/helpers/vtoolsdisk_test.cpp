#include "helpers/vtoolsdisk.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "helpers/vappdata.h"
#include "helpers/vfile.h"
#include "platform/xbase/dates.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;
using testing_support::TempFolder;
using xbase::Value;

class vToolsDiskTest : public ::testing::Test {
 protected:
  Value Folder() const { return Value::Text(folder_.path().string()); }
  TempFolder folder_;
};

TEST_F(vToolsDiskTest, UniqueNamePassesOverAFileInUseAndReusesAFreeLeftover) {
  WriteWholeFile(folder_.File("V_1.tmp"), "old");
  auto holder = std::make_shared<vFile>();
  holder->New(folder_.File("V_1.tmp"), 0);
  EXPECT_EQ(VFILEUNIQUE(Folder()), "V_2.tmp");
  EXPECT_TRUE(std::filesystem::exists(folder_.File("V_2.tmp")));  // the answered name exists
  EXPECT_EQ(ReadWholeFile(folder_.File("V_1.tmp")), "old");

  holder->Close();
  WriteWholeFile(folder_.File("V_2.tmp"), "written by its caller");
  EXPECT_EQ(VFILEUNIQUE(Folder()), "V_1.tmp");  // the free leftover is erased and taken
  EXPECT_EQ(ReadWholeFile(folder_.File("V_1.tmp")), "");
}

TEST_F(vToolsDiskTest, UniqueNamesAnsweredOneAfterAnotherNeverRepeat) {
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) names.insert(VFULLFILENAMEUNIQUE(Folder(), "pdf"));
  EXPECT_EQ(names, (std::set<std::string>{"VELKO_1.pdf", "VELKO_2.pdf", "VELKO_3.pdf", "VELKO_4.pdf", "VELKO_5.pdf"}));
  EXPECT_EQ(VFILENAMEUNIQUE(Folder(), "txt", "R"), "R1");
  EXPECT_TRUE(std::filesystem::exists(folder_.File("R1.txt")));
}

// Each answered name exists as an empty file until its caller writes it; those the callers did
// not keep are removed when the process ends (by the same call as here), but not one in use.
TEST_F(vToolsDiskTest, UnkeptUniqueNamesAreReclaimed) {
  const std::string names[] = {VFILEUNIQUE(Folder()), VFILEUNIQUE(Folder()), VFILEUNIQUE(Folder())};
  for (const std::string& name : names) EXPECT_TRUE(std::filesystem::exists(folder_.File(name))) << name;
  WriteWholeFile(folder_.File(names[1]), "kept");
  auto holder = std::make_shared<vFile>();
  holder->New(folder_.File(names[2]), 0);

  helpers::ReclaimUnkeptTemporaryFiles();
  EXPECT_FALSE(std::filesystem::exists(folder_.File(names[0])));
  EXPECT_EQ(ReadWholeFile(folder_.File(names[1])), "kept");
  EXPECT_TRUE(std::filesystem::exists(folder_.File(names[2])));

  holder->Close();
  helpers::ReclaimUnkeptTemporaryFiles();
  EXPECT_FALSE(std::filesystem::exists(folder_.File(names[2])));
  EXPECT_EQ(ReadWholeFile(folder_.File(names[1])), "kept");
}

TEST_F(vToolsDiskTest, TempNameIsTheWorkingDateAndTheTime) {
  ResetAppData();
  AppData().AddData("bFechadeTrabajo", Value::FromDate(xbase::MakeDate(2024, 12, 5)));
  const std::string name = VFILETEMP();
  ASSERT_EQ(name.size(), 14u);
  EXPECT_EQ(name.substr(0, 8), "20241205");
  EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos);
  ResetAppData();
}

TEST_F(vToolsDiskTest, MakeTreeDirCreatesEveryLevel) {
  const std::string deep = folder_.File("a/b/c");
  EXPECT_EQ(VMAKETREEDIR(deep), 0);
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_FALSE(VMAKETREEDIR(deep).has_value());
  WriteWholeFile(folder_.File("plain"), "x");
  EXPECT_NE(VMAKETREEDIR(folder_.File("plain/sub")), 0);  // a file stands in the way
}

TEST_F(vToolsDiskTest, WholeFilesAreWrittenReadAndErased) {
  const std::string path = folder_.File("texto.txt");
  EXPECT_TRUE(VWRITEFILE(path, "uno\r\ndos\nfin"));
  EXPECT_EQ(ReadWholeFile(path), "uno\r\ndos\nfin");
  EXPECT_EQ(VREADFILE(path), "unodosfin");
  EXPECT_TRUE(VWRITEFILE(path, "x"));
  EXPECT_EQ(ReadWholeFile(path), "x");
  EXPECT_TRUE(VERASE(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(VREADFILE(path), "");
  EXPECT_FALSE(std::filesystem::exists(path));  // reading does not create it
  EXPECT_TRUE(VERASE(path));
}

TEST_F(vToolsDiskTest, WindowsStyleNamesResolveInTheCurrentFolderWithoutRegardToCase) {
  std::filesystem::create_directories(folder_.File("Datos"));
  WriteWholeFile(folder_.File("Datos/Params.TXT"), "p");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  const std::string read = VREADFILE("C:\\DATOS\\params.txt");
  const bool written = VWRITEFILE("\\datos\\Nuevo.txt", "n");
  std::filesystem::current_path(saved);
  EXPECT_EQ(read, "p");
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadWholeFile(folder_.File("Datos/Nuevo.txt")), "n");
}

TEST_F(vToolsDiskTest, FileNameParts) {
  EXPECT_EQ(VFILENAMEONLY("C:\\Datos\\Params.dbf"), "Params");
  EXPECT_EQ(VFILENAMEEXT("C:\\Datos\\Params.dbf"), "Params.dbf");
  EXPECT_EQ(VFILENAMEEXT("C:\\Datos\\LEAME"), "LEAME.");
  EXPECT_EQ(VFILENAMEONLY("reporte"), "reporte");
}

TEST_F(vToolsDiskTest, MaskBinDataReplacesEofAndZeroBytesAndComesBack) {
  const std::string bytes("a\x1A" "b\0c", 5);
  EXPECT_EQ(MASKBINDATA(bytes), "a\\\\#26//b\\\\#00//c");
  EXPECT_EQ(UNMASKBINDATA(MASKBINDATA(bytes)), bytes);
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  EXPECT_EQ(MASKBINDATA(all).find('\0'), std::string::npos);
  EXPECT_EQ(UNMASKBINDATA(MASKBINDATA(all)), all);
}

TEST_F(vToolsDiskTest, DiskSpaceComesAsClustersOfSectors) {
  DiskGeometry geometry;
  ASSERT_TRUE(GETDISKFREESPACE(folder_.path().string(), geometry));
  EXPECT_EQ(geometry.sectors_per_cluster * geometry.bytes_per_sector, 4096);
  EXPECT_GT(geometry.total_clusters, 0);
  EXPECT_LE(geometry.free_clusters, geometry.total_clusters);
  const std::filesystem::space_info space = std::filesystem::space(folder_.path());
  EXPECT_EQ(CAPACIDADTOTALEN(folder_.path().string()), double(space.capacity / 4096 * 4096));
  EXPECT_GT(ESPACIOLIBREEN(folder_.path().string()), 0);
  EXPECT_FALSE(GETDISKFREESPACE(folder_.File("missing/folder"), geometry));
  EXPECT_EQ(ESPACIOLIBREEN(folder_.File("missing/folder")), 0);
}

}  // namespace
