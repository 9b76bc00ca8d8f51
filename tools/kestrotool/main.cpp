// kestrotool: the program's core on the command line, for maintainers and for
// black-box tests.

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "command.hpp"

namespace kestro::tool {
namespace {
struct entry {
  std::string usage;
  handler run;
};
std::map<std::string, entry, std::less<>>& registry() {
  static std::map<std::string, entry, std::less<>> commands;
  return commands;
}
}  // namespace

command::command(std::string_view name, std::string_view usage, handler run) {
  registry().emplace(std::string(name), entry{std::string(usage), std::move(run)});
}

}  // namespace kestro::tool

int main(int argc, char** argv) {
  using namespace kestro::tool;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto found = arguments.empty() ? registry().end() : registry().find(arguments.front());
  if (found == registry().end()) {
    std::cerr << "usage:";
    for (const auto& [name, e] : registry())
      std::cerr << "\n  kestrotool " << name << ' ' << e.usage;
    std::cerr << '\n';
    return 2;
  }
  auto output = found->second.run(args(arguments).subspan(1));
  if (!output) {
    std::cerr << output.error().text << '\n';
    return 1;
  }
  std::cout << *output << '\n';
  return 0;
}
