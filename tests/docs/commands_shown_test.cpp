// The commands the manuals give a sysop agree with each other and with the
// program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"
#include "support/run_program.hpp"

namespace {

// Runs of blanks as one space, a man page's hyphens and a comment's line
// breaks undone.
std::string Flattened(std::string text) {
  text = std::regex_replace(text, std::regex("\\\\-"), "-");
  text = std::regex_replace(text, std::regex("\n# "), " ");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// One drop-in for every game directory, the one the unit's own comment
// names: a sysop reading either manual gives the same one.
TEST(CommandsShown, OneSystemctlEditLineEverywhere) {
  const std::string sources[] = {"README.md", "man/kelvor.1", "man/kelvor-nightly.8",
                                 "packaging/systemd/kelvor-nightly@.service"};
  const std::regex edit("systemctl edit ([^ `)\"]+)");
  std::set<std::string> units;
  for (const std::string& source : sources) {
    const std::string text = Flattened(ReadWholeFile(KELVOR_SOURCE_DIR "/" + source));
    for (auto match = std::sregex_iterator(text.begin(), text.end(), edit); match != std::sregex_iterator(); ++match)
      units.insert(match->str(1));
  }
  EXPECT_EQ(units, std::set<std::string>{"kelvor-nightly@.service"});
}

// A task only for while someone is logged on would miss the nights nobody
// is: the README's task runs as SYSTEM, with the rights an administrator's
// log folder needs.
TEST(CommandsShown, TheScheduledTaskRunsWithNoOneLoggedOn) {
  const std::string readme = ReadWholeFile(KELVOR_SOURCE_DIR "/README.md");
  const std::regex task("schtasks /create [^\n]*");
  int tasks = 0;
  for (auto match = std::sregex_iterator(readme.begin(), readme.end(), task); match != std::sregex_iterator();
       ++match, ++tasks) {
    EXPECT_NE(match->str().find(" /ru SYSTEM /rl HIGHEST "), std::string::npos) << match->str();
  }
  EXPECT_GT(tasks, 0);
}

// The -h entry names each command line of the syntax text that --help prints.
TEST(CommandsShown, TheHelpEntryNamesEachCommandLineOfTheSyntaxText) {
  const ProgramRun help = RunKelvor({"--help"});
  ASSERT_EQ(help.Status, 0);
  const ProgramRun page = RunProgram({"man", "-E", "UTF-8", "-l", KELVOR_SOURCE_DIR "/man/kelvor.1"},
                                     {".", {"MANWIDTH=80", "MAN_KEEP_FORMATTING="}});
  const std::string text = Flattened(page.Out);
  const size_t start = text.find("-h, --help"), end = text.find("--version", start);
  ASSERT_NE(end, std::string::npos) << text;
  const std::string entry = text.substr(start, end - start);
  const std::regex commandLine("KELVOR ([^\r\n]+)");
  int named = 0;
  for (auto match = std::sregex_iterator(help.Out.begin(), help.Out.end(), commandLine);
       match != std::sregex_iterator(); ++match, ++named) {
    EXPECT_NE(entry.find("kelvor " + match->str(1)), std::string::npos) << match->str(0) << " in: " << entry;
  }
  EXPECT_EQ(named, 2) << help.Out;
}

// Every release file the manuals name is one `make dist` makes, by its full
// name or by the ending the first screen gives (`-linux-arm64`): a sysop
// looks for that very file in dist/.
TEST(CommandsShown, EveryReleaseFileNamedIsOneMakeDistMakes) {
  const ProgramRun dryMake = RunProgram({"env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL", "make", "-s",
                                         "-n", "-C", KELVOR_SOURCE_DIR, "dist"});
  ASSERT_EQ(dryMake.Status, 0) << dryMake.Err;
  const std::regex made("kelvor-[0-9.]+-(linux|windows)-[A-Za-z0-9_]+(\\.[a-z]+)?");
  std::set<std::string> releases;
  for (auto m = std::sregex_iterator(dryMake.Out.begin(), dryMake.Out.end(), made); m != std::sregex_iterator(); ++m)
    releases.insert(m->str());
  ASSERT_GE(releases.size(), 4u) << dryMake.Out;
  std::vector<std::string> documents = {"README.md", "CONTRIBUTING.md", "man/kelvor.1", "man/kelvor-nightly.8"};
  for (const auto& entry : std::filesystem::directory_iterator(KELVOR_SOURCE_DIR "/docs"))
    if (entry.path().extension() == ".md") documents.push_back("docs/" + entry.path().filename().string());
  const std::regex ending("`(-(linux|windows)-[A-Za-z0-9_]+(\\.[a-z]+)?)`");
  for (const std::string& document : documents) {
    const std::string text = ReadWholeFile(KELVOR_SOURCE_DIR "/" + document);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), made); m != std::sregex_iterator(); ++m)
      EXPECT_TRUE(releases.count(m->str())) << document << " names " << m->str() << ", which make dist does not make";
    for (auto m = std::sregex_iterator(text.begin(), text.end(), ending); m != std::sregex_iterator(); ++m) {
      const std::string end = m->str(1);
      EXPECT_TRUE(std::any_of(releases.begin(), releases.end(), [&](const std::string& r) { return r.ends_with(end); }))
          << document << " names a release ending " << end << ", which make dist does not make";
    }
  }
}

}  // namespace
