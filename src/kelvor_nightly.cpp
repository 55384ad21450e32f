#include <string_view>
#include <vector>

#include "night/night.hpp"

int main(int argumentCount, char** arguments) {
  std::vector<std::string_view> words(arguments + 1, arguments + argumentCount);
  return RunNight(words);
}
