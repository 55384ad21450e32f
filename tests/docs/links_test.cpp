// The README, CONTRIBUTING.md and docs/ link to each other's sections: every
// link inside them leads to a file that is there and to a heading it holds.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"

namespace {

// A heading's anchor as the hosting sites make it: lower case, the
// punctuation gone, each space a hyphen.
std::string AnchorOf(const std::string& heading) {
  std::string anchor;
  for (char letter : heading) {
    const auto c = static_cast<unsigned char>(letter);
    if (std::isalnum(c) || c == '-' || c == '_') {
      anchor += static_cast<char>(std::tolower(c));
    } else if (c == ' ') {
      anchor += '-';
    }
  }
  return anchor;
}

struct Page {
  std::set<std::string> Anchors;
  std::vector<std::string> Links;  // outside code blocks, the web's aside
};

Page Read(const std::filesystem::path& file) {
  Page page;
  const std::string text = ReadWholeFile(file.string());
  const std::regex heading("^#+ (.*)$"), link("\\]\\(([^)]+)\\)");
  bool inCode = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.find("```") != std::string::npos) inCode = !inCode;
    if (inCode || line.rfind("    ", 0) == 0) continue;
    std::smatch match;
    if (std::regex_match(line, match, heading)) page.Anchors.insert(AnchorOf(match.str(1)));
    for (auto l = std::sregex_iterator(line.begin(), line.end(), link); l != std::sregex_iterator(); ++l) {
      const std::string target = l->str(1);
      if (target.find("://") == std::string::npos) page.Links.push_back(target);
    }
  }
  return page;
}

TEST(DocumentLinks, LeadToAFileAndAHeadingThatAreThere) {
  const std::filesystem::path source = KELVOR_SOURCE_DIR;
  std::vector<std::filesystem::path> documents = {source / "README.md", source / "CONTRIBUTING.md"};
  for (const auto& entry : std::filesystem::directory_iterator(source / "docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  int links = 0;
  for (const std::filesystem::path& document : documents) {
    const Page page = Read(document);
    ASSERT_FALSE(page.Anchors.empty()) << document;
    for (const std::string& link : page.Links) {
      ++links;
      const size_t hash = link.find('#');
      const std::string file = link.substr(0, hash);
      const std::filesystem::path target = file.empty() ? document : document.parent_path() / file;
      if (!std::filesystem::exists(target)) {
        ADD_FAILURE() << document.filename() << " links to " << link << ", which is not there";
        continue;
      }
      if (hash == std::string::npos || std::filesystem::is_directory(target)) continue;
      const std::string anchor = link.substr(hash + 1);
      EXPECT_TRUE(Read(target).Anchors.count(anchor))
          << document.filename() << " links to " << link << ": " << target.filename() << " has no such heading";
    }
  }
  EXPECT_GT(links, 10);
}

}  // namespace
