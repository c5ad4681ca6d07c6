/*
 * Tests the parsing and loading of the command and variable alias file. Text is split into lines
 * at CRLF, a lone CR or a lone LF, and the first two lines are skipped. Lines up to an exact
 * "--vars--" line become command aliases; later lines become variable aliases, each split at '&'.
 * The file's path comes from the drivers folder. A missing file is created empty only when that
 * folder exists, and a file whose stamp has changed is read again.
 */
#include "printing/commands_vars.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "printing_test_support.h"

namespace {

using printing_test::ScriptFolders;

// Brackets each command as "[pattern|replacement]" so a whole list compares in one expectation and
// leading or trailing spaces stay visible.
std::vector<std::string> Commands(const printing::ScriptAliases& aliases) {
  std::vector<std::string> out;
  for (const printing::CommandAlias& alias : aliases.commands) out.push_back("[" + alias.pattern + "|" + alias.replacement + "]");
  return out;
}

// Same bracketed form for variables, using the value's text.
std::vector<std::string> Vars(const printing::ScriptAliases& aliases) {
  std::vector<std::string> out;
  for (const printing::VarAlias& alias : aliases.vars) out.push_back("[" + alias.name + "|" + alias.value.text() + "]");
  return out;
}

TEST(CommandsVarsTest, CommandAndVariableLinesFollowTheirSplittingRules) {
  const printing::ScriptAliases aliases = printing::ParseCommandsVars(
      "--vars--\r\n"                          // line 1: ignored
      "Texto a&b\r"                           // line 2: ignored (a lone CR ends it)
      "Texto cTxt Fila nFila&Say(nFila, cTxt)\n"
      " Linea  &&  L() &resto\r\n"
      "&Caja&C()\r\n"
      "SinSeparador\r\n"
      "--vars-- \r\n"
      "--vars--\r\n"
      " Folio & :oDocumento:Folio & otro\r\n"
      "Vacio\r\n"
      "\r\n"
      " & sin nombre\r\n"
      "Total&&x\r\n");
  // Command pieces are not trimmed and empty pieces between '&' are skipped, so "&Caja&C()" gives
  // Caja and C(). "--vars-- " with its trailing space is not the marker and stays a command.
  EXPECT_EQ(Commands(aliases), (std::vector<std::string>{"[Texto cTxt Fila nFila|Say(nFila, cTxt)]",
                                                         "[ Linea  |  L() ]", "[Caja|C()]", "[SinSeparador|]",
                                                         "[--vars-- |]"}));
  // Variable name and value are trimmed and text after a second '&' is dropped. "Total&&x" keeps
  // an empty value, and a line with a blank name is left out.
  EXPECT_EQ(Vars(aliases), (std::vector<std::string>{"[Folio|:oDocumento:Folio]", "[Vacio|]", "[Total|]"}));
  EXPECT_EQ(aliases.commands[0].first_word, "TEXTO");
  EXPECT_EQ(aliases.commands[0].pattern_words, (std::vector<std::string>{"Texto", "cTxt", "Fila", "nFila"}));
  // Two lines only: both are skipped, so nothing is parsed.
  EXPECT_TRUE(printing::ParseCommandsVars("uno\r\ndos\r\n").commands.empty());
}

TEST(CommandsVarsTest, LinesEndAtCrLfAtALoneCrAndAtALoneLf) {
  const std::vector<std::string_view> expected = {"a", "", "b", "c", "", "d"};
  EXPECT_EQ(printing::SplitLines("a\r\n\r\nb\rc\n\nd"), expected);
  EXPECT_EQ(printing::SplitLines("a\r\n\r\nb\rc\n\nd\r\n"), expected);
  EXPECT_TRUE(printing::SplitLines("").empty());
  // The length 5 is given so the embedded NUL is kept. The first CR ends "x\0y" and the second
  // ends an empty line.
  EXPECT_EQ(printing::SplitLines(std::string_view("x\0y\r\r", 5)),
            (std::vector<std::string_view>{std::string_view("x\0y", 3), ""}));
}

TEST(CommandsVarsTest, AMissingAliasFileIsCreatedEmptyInTheDriversFolderOnly) {
  ScriptFolders folders;
  os::FileStamp stamp;
  const std::string path = printing::CommandsVarsPath(stamp);
  EXPECT_EQ(path, folders.Drivers() + "/CommandsVars.velko");
  // kAbsentStamp marks a file that does not exist yet.
  EXPECT_EQ(stamp, printing::kAbsentStamp);
  EXPECT_TRUE(printing::LoadCommandsVars(path, stamp)->commands.empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  // The load creates the file and updates the stamp to its size, zero.
  EXPECT_EQ(stamp.size, 0u);
  ASSERT_EQ(folders.DebugLines().size(), 1u);
  EXPECT_NE(folders.DebugLines()[0].find("CommandsVars.velko"), std::string::npos);

  // In a folder that does not exist nothing is made.
  const std::string elsewhere = folders.Root() + "/NoHay/CommandsVars.velko";
  // Reset so this load starts from the absent state as well.
  stamp = printing::kAbsentStamp;
  EXPECT_TRUE(printing::LoadCommandsVars(elsewhere, stamp)->vars.empty());
  EXPECT_EQ(stamp, printing::kAbsentStamp);
  EXPECT_FALSE(std::filesystem::exists(folders.Root() + "/NoHay"));

  // Without a drivers folder nothing is made, least of all in the working folder.
  {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folders.Root());
    // With the working folder moved to Root, a file made relative to it would show up there.
    AppData().AddData("DIR_Drivers", xbase::Value::Text(""));
    os::FileStamp none;
    const std::string nowhere = printing::CommandsVarsPath(none);
    EXPECT_EQ(nowhere, "");
    EXPECT_TRUE(printing::LoadCommandsVars(nowhere, none)->commands.empty());
    EXPECT_FALSE(std::filesystem::exists(folders.Root() + "/CommandsVars.velko"));
    // Both restored because the last step reads from the drivers folder again.
    std::filesystem::current_path(before);
    AppData().AddData("DIR_Drivers", xbase::Value::Text(folders.Drivers() + "/"));
  }

  // A changed file is read again.
  folders.WriteAliases("1\r\n2\r\nA&B\r\n");
  EXPECT_EQ(printing::CommandsVarsPath(stamp), path);
  // "1\r\n2\r\nA&B\r\n" is 1+2+1+2+3+2 = 11 bytes; the new size makes the load read the file
  // again.
  EXPECT_EQ(stamp.size, 11u);
  EXPECT_EQ(Commands(*printing::LoadCommandsVars(path, stamp)), std::vector<std::string>{"[A|B]"});
}

}  // namespace
