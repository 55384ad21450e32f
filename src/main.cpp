#include "driver/reset.hpp"
#include "driver/startup.hpp"
#include "runtime/runtime.hpp"

int main(int argumentCount, char** arguments) {
  StartUp();
  EndRun(Main(argumentCount, arguments));
}
