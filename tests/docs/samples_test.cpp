// What the documents show is what the program does: every run-time error
// report in the README, the man page, CONTRIBUTING.md and docs/ is one the
// built program prints, and so is the console line shown after it; every
// run-time error number is explained, and the README gives the night's
// usage as the night prints it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

std::string SourceFile(const std::string& name) { return ReadWholeFile(KELVOR_SOURCE_DIR "/" + name); }

struct Document {
  std::string Name;
  bool ShowsAReport;  // the sysop's manuals show what a report looks like
};

// The manuals, and every page beside them that may quote the program.
std::vector<Document> Documents() {
  std::vector<Document> documents = {
      {"README.md", true}, {"man/kelvor.1", true}, {"man/kelvor-nightly.8", false}, {"CONTRIBUTING.md", false}};
  for (const auto& entry : std::filesystem::directory_iterator(KELVOR_SOURCE_DIR "/docs")) {
    if (entry.path().extension() == ".md") documents.push_back({"docs/" + entry.path().filename().string(), false});
  }
  return documents;
}

// The cases whose reports the documents may show.
struct ReportCase {
  std::vector<std::string> Arguments;
  std::vector<int> Games;
  int GameInUse;  // locked by another process for the whole run; 0: none
  int Status;
};

const ReportCase ReportCases[] = {
    {{"256"}, {}, 0, 201},
    {{"0"}, {1, 3}, 3, 5},
};

// What a case's run prints, without CR LF: its report, and the console's
// line that then says what was wrong.
struct Printed {
  std::string Report;
  std::string Told;
};

std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  size_t start = text.find_last_of('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, end + 1 - start);
}

Printed PrintedBy(const ReportCase& c) {
  ScratchDirectory directory;
  for (int game : c.Games) directory.Write(GameSet::FileName(game), JoinLines(SampleGameLines(game)));
  int lock = -1;
  if (c.GameInUse != 0) {
    lock = open(directory.PathOf(GameSet::FileName(c.GameInUse)).c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(flock(lock, LOCK_EX), 0);
  }
  ProgramRun run = RunKelvor(c.Arguments, {directory.Path()});
  if (lock >= 0) close(lock);
  EXPECT_EQ(run.Status, c.Status) << c.Arguments[0];
  return {run.Out.substr(0, run.Out.find("\r\n")), LastLine(run.Err)};
}

TEST(Documents, EveryReportShownIsOneTheProgramPrints) {
  std::vector<Printed> printed;
  for (const ReportCase& c : ReportCases) printed.push_back(PrintedBy(c));
  const std::regex report("Runtime error [0-9]{3} at [A-Za-z_]+\\.cpp:[0-9]+\\.\n?"),
      told("(kelvor|WAR[0-9]+\\.DAT): .*");
  const std::vector<Document> documents = Documents();
  ASSERT_GT(documents.size(), 3u) << "no page in docs/";
  for (const Document& document : documents) {
    const std::string text = SourceFile(document.Name);
    ASSERT_FALSE(text.empty()) << document.Name;
    int shown = 0;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), report); match != std::sregex_iterator();
         ++match, ++shown) {
      const std::string line = match->str().substr(0, match->str().find('\n'));
      // The number and the file pick the case; the line must then be the same.
      const std::string place = line.substr(0, line.rfind(':') + 1);
      auto same = std::find_if(printed.begin(), printed.end(),
                               [&](const Printed& p) { return p.Report.rfind(place, 0) == 0; });
      if (same == printed.end()) {
        ADD_FAILURE() << document.Name << " shows \"" << line << "\", which no case of this test prints";
      } else {
        EXPECT_EQ(line, same->Report) << document.Name;
        // A console line shown after the report is the one printed after it.
        const size_t next = static_cast<size_t>(match->position() + match->length());
        const std::string after = text.substr(next, text.find('\n', next) - next);
        if (std::regex_match(after, told)) {
          EXPECT_EQ(after, same->Told) << document.Name << ", after \"" << line << "\"";
        }
      }
    }
    if (document.ShowsAReport) {
      EXPECT_GT(shown, 0) << document.Name << " shows no report";
    }
  }
}

// Every number in the first group of each match of `pattern` in `text`.
std::set<int> NumbersMatched(const std::string& text, const std::string& pattern) {
  std::set<int> numbers;
  const std::regex matched(pattern), number("[0-9]+");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), matched); match != std::sregex_iterator();
       ++match) {
    const std::string group = match->str(1);
    for (auto n = std::sregex_iterator(group.begin(), group.end(), number); n != std::sregex_iterator(); ++n)
      numbers.insert(std::stoi(n->str()));
  }
  return numbers;
}

// The numbers in the first cells of the README's table under `header`.
std::set<int> TableNumbers(const std::string& readme, const std::string& header) {
  size_t start = readme.find(header + "\n");
  if (start == std::string::npos) return {};
  size_t end = readme.find("\n\n", start);
  return NumbersMatched(readme.substr(start, end - start), "\n\\| ([^|]*) \\|");
}

TEST(Documents, ExplainEveryRunTimeErrorNumber) {
  const std::set<int> errors = NumbersMatched(SourceFile("src/host/error_numbers.hpp"), "= ([0-9]+),");
  ASSERT_GE(errors.size(), 10u);
  const std::string readme = SourceFile("README.md");
  const std::set<int> causes = TableNumbers(readme, "| Number | Cause |");
  const std::set<int> remedies = TableNumbers(readme, "| Number | What to do |");
  // The tags of the man page's paragraphs: .TP, then the number in bold.
  const std::set<int> manPage = NumbersMatched(SourceFile("man/kelvor.1"), "\n\\.TP\n\\.BR? ([0-9][^\n]*)");
  for (int error : errors) {
    EXPECT_TRUE(causes.count(error)) << error << " has no cause in the README";
    EXPECT_TRUE(remedies.count(error)) << error << " has no remedy in the README";
    EXPECT_TRUE(manPage.count(error)) << error << " is not in the man page";
  }
}

// The night's usage the README gives is the one the program prints.
TEST(Documents, TheReadmeGivesTheNightsUsageAsItPrintsIt) {
  std::vector<std::string> command = TargetCommand(KELVOR_NIGHTLY_BINARY);
  command.push_back("--help");
  const ProgramRun help = RunProgram(command);
  ASSERT_EQ(help.Status, 0) << help.Err;
  const std::string usage = help.Out.substr(0, help.Out.find('\n'));
  ASSERT_TRUE(usage.starts_with("usage: kelvor-nightly ")) << help.Out;
  EXPECT_NE(SourceFile("README.md").find("`" + usage.substr(7) + "`"), std::string::npos) << usage;
}

}  // namespace
