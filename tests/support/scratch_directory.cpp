#include "support/scratch_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

std::vector<std::string> ScratchDirectory::Names() const {
  std::vector<std::string> names;
  if (DIR* directory = opendir(Path().c_str())) {
    while (dirent* entry = readdir(directory)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void SendStandardOutputTo(const std::string& path) {
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  dup2(descriptor, STDOUT_FILENO);
  close(descriptor);
}
