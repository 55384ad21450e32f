// The layers of the source tree: each folder includes only folders below it,
// only host/ talks to the operating system and holds nothing but what each
// host gives, and the product has no iostreams.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// door/pc/, the PC that the door layer's drivers and probes talk to, is the
// bottom of door/: nothing in it knows the console or the door's output.
const std::vector<std::string> LayersBottomUp = {"host", "runtime", "calendar", "door/pc", "door", "game", "driver", "night"};

// The layer of a file or header named from src/: the deepest layer folder it lies in.
int LayerOf(const std::string& path) {
  int layer = -1;
  for (size_t i = 0; i < LayersBottomUp.size(); ++i) {
    const std::string& folder = LayersBottomUp[i];
    bool inside = path.rfind(folder + "/", 0) == 0;
    if (inside && (layer < 0 || folder.size() > LayersBottomUp[static_cast<size_t>(layer)].size()))
      layer = static_cast<int>(i);
  }
  return layer;
}

struct Include {
  std::string File;
  std::string Target;
};

// The header named by an #include line, or "" for any other line.
std::string IncludedHeader(const std::string& line) {
  if (line.rfind("#include", 0) != 0) return "";
  size_t open = line.find_first_of("<\"");
  size_t close = line.find_first_of(">\"", open + 1);
  return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

std::vector<Include> ProductIncludes() {
  std::vector<Include> includes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(KELVOR_SOURCE_DIR "/src")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream source(entry.path());
    // With forward slashes on every host, so that the folder is the part before the first.
    std::string relative = std::filesystem::relative(entry.path(), KELVOR_SOURCE_DIR "/src").generic_string();
    for (std::string line; std::getline(source, line);) {
      std::string header = IncludedHeader(line);
      if (!header.empty()) includes.push_back({relative, header});
    }
  }
  return includes;
}

TEST(Layers, EachFolderIncludesOnlyFoldersBelowIt) {
  for (const Include& include : ProductIncludes()) {
    if (include.File.find('/') == std::string::npos) continue;
    int from = LayerOf(include.File);
    int to = LayerOf(include.Target);
    if (to < 0) continue;  // a system header such as sys/stat.h
    EXPECT_LE(to, from) << include.File << " includes " << include.Target;
  }
}

// The night and the driver are two programs over the same layers: neither
// knows the other.
TEST(Layers, TheNightAndTheDriverStandSideBySide) {
  for (const Include& include : ProductIncludes()) {
    const bool across = (include.File.starts_with("night/") && include.Target.starts_with("driver/")) ||
                        (include.File.starts_with("driver/") && include.Target.starts_with("night/"));
    EXPECT_FALSE(across) << include.File << " includes " << include.Target;
  }
}

// A folder left out of the list would escape the rule above unseen.
TEST(Layers, EveryFolderIsALayer) {
  for (const auto& entry : std::filesystem::directory_iterator(KELVOR_SOURCE_DIR "/src")) {
    if (!entry.is_directory()) continue;
    EXPECT_GE(LayerOf(entry.path().filename().string() + "/"), 0) << entry.path();
  }
}

// The headers of host/ that a host's own folder uses, directly or through
// another of them.
std::set<std::string> HostHeadersUsedBy(const std::string& hostFolder, const std::vector<Include>& includes) {
  std::set<std::string> used;
  size_t known = 0;
  do {
    known = used.size();
    for (const Include& include : includes) {
      bool fromUser = include.File.rfind(hostFolder, 0) == 0 || used.count(include.File) != 0;
      if (fromUser && include.Target.rfind("host/", 0) == 0) used.insert(include.Target);
    }
  } while (used.size() != known);
  return used;
}

// host/ holds the operating system's interfaces alone: each of its headers
// is something both hosts implement or build on, never a device of the PC
// that only the door layer talks to.
TEST(Layers, EveryHostInterfaceIsUsedByEachHost) {
  const std::vector<Include> includes = ProductIncludes();
  const std::set<std::string> posix = HostHeadersUsedBy("host/posix/", includes);
  const std::set<std::string> windows = HostHeadersUsedBy("host/windows/", includes);
  for (const auto& entry : std::filesystem::directory_iterator(KELVOR_SOURCE_DIR "/src/host")) {
    if (entry.path().extension() != ".hpp") continue;
    std::string header = "host/" + entry.path().filename().string();
    EXPECT_TRUE(posix.count(header) != 0 && windows.count(header) != 0) << header << " is no host interface";
  }
}

bool IsOperatingSystemHeader(const std::string& header) {
  static const std::vector<std::string> systemHeaders = {"unistd.h",  "fcntl.h",    "poll.h",    "termios.h",
                                                         "signal.h",  "dlfcn.h",    "csignal",   "windows.h",
                                                         "winternl.h", "aclapi.h",  "process.h"};
  return header.rfind("sys/", 0) == 0 ||
         std::find(systemHeaders.begin(), systemHeaders.end(), header) != systemHeaders.end();
}

bool InAHostsFolder(const std::string& file) {
  return file.rfind("host/posix/", 0) == 0 || file.rfind("host/windows/", 0) == 0;
}

TEST(Layers, OnlyHostIncludesOperatingSystemHeaders) {
  for (const Include& include : ProductIncludes()) {
    if (include.File.rfind("host/", 0) == 0) continue;
    EXPECT_FALSE(IsOperatingSystemHeader(include.Target)) << include.File << " includes " << include.Target;
  }
}

// The interfaces and the save protocol are the same on every host: only a
// host's own folder calls its system.
TEST(Layers, OnlyAHostsFolderTalksToTheOperatingSystem) {
  for (const Include& include : ProductIncludes()) {
    if (include.File.rfind("host/", 0) != 0 || InAHostsFolder(include.File)) continue;
    bool hosts = IsOperatingSystemHeader(include.Target) || InAHostsFolder(include.Target);
    EXPECT_FALSE(hosts) << include.File << " includes " << include.Target;
  }
}

// The save protocol is each host's game files, known to the rest only as
// HostFiles: the layers above see no primitive.
TEST(Layers, OnlyTheHostsIncludeTheSaveProtocol) {
  for (const Include& include : ProductIncludes()) {
    if (include.Target != "host/save_protocol.hpp") continue;
    EXPECT_TRUE(InAHostsFolder(include.File)) << include.File << " includes " << include.Target;
  }
}

// Above host/, and in the other host's folder, only the interfaces both
// hosts implement are known.
TEST(Layers, OnlyAHostsOwnFolderIncludesItsHeaders) {
  for (const Include& include : ProductIncludes())
    for (const std::string host : {"host/posix/", "host/windows/"}) {
      if (include.Target.rfind(host, 0) == 0) {
        EXPECT_EQ(include.File.rfind(host, 0), 0u) << include.File << " includes " << include.Target;
      }
    }
}

// A concern is a header and its source: "game/game_file".
std::string ConcernOf(const std::string& file) { return file.substr(0, file.rfind('.')); }

// A concern on the way from `from` back to itself, or "" when none is.
std::string ConcernOnACycle(const std::string& from, const std::map<std::string, std::set<std::string>>& uses,
                            std::map<std::string, int>& state) {
  enum { Unseen, OnTheWay, Done };
  state[from] = OnTheWay;
  if (auto used = uses.find(from); used != uses.end()) {
    for (const std::string& next : used->second) {
      if (state[next] == OnTheWay) return next;
      if (state[next] == Unseen)
        if (std::string found = ConcernOnACycle(next, uses, state); !found.empty()) return found;
    }
  }
  state[from] = Done;
  return "";
}

// Within a layer too, no two concerns stand on each other, directly or round
// a longer way: each can be read, tested and changed before those above it.
TEST(Layers, NoConcernStandsOnItself) {
  std::map<std::string, std::set<std::string>> uses;
  for (const Include& include : ProductIncludes()) {
    std::string from = ConcernOf(include.File), to = ConcernOf(include.Target);
    if (from != to) uses[from].insert(to);
  }
  std::map<std::string, int> state;
  for (const auto& [concern, used] : uses)
    EXPECT_EQ(ConcernOnACycle(concern, uses, state), "") << "a cycle through " << concern;
}

TEST(Layers, TheProductUsesNoIostreams) {
  for (const Include& include : ProductIncludes())
    for (const char* stream : {"iostream", "fstream", "sstream", "ostream", "istream"})
      EXPECT_NE(include.Target, stream) << include.File;
}

}  // namespace
