#pragma once
// The generators' main: `TOOL OUTDIR [--only NAME]` and a tool's own `--name VALUE` options, then
// every item, or the one --only names, written into OUTDIR, and the time it all took. A failure
// is one line and exit code 1, a command line it cannot read the usage and exit code 2.
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wtp1::tools {

struct ValueOption {
  std::string_view name;  // with its dashes
  std::filesystem::path* value;
};

struct Generator {
  std::string_view name;      // before its messages
  std::string_view usage;     // the command line, after "usage: "
  std::string_view itemKind;  // as in "no scene named X"
  std::span<const ValueOption> options = {};
};

struct GeneratorArguments {
  std::filesystem::path outDir;
  std::string only;
};

inline bool parseGeneratorArguments(const Generator& generator, std::span<char* const> args,
                                    GeneratorArguments& out) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool valueFollows = i + 1 < args.size();
    const auto own = std::ranges::find(generator.options, arg, &ValueOption::name);
    if (arg == "--only" && valueFollows) {
      out.only = args[++i];
    } else if (own != generator.options.end() && valueFollows) {
      *own->value = args[++i];
    } else if (!arg.starts_with("--") && out.outDir.empty()) {
      out.outDir = arg;
    } else {
      return false;
    }
  }
  return !out.outDir.empty();
}

// write(item, outDir) for each chosen item; an item's name is its fileName.
template <typename Items, typename Write>
int generatorMain(const Generator& generator, int argc, char** argv, const Items& items,
                  Write write) {
  GeneratorArguments args;
  if (!parseGeneratorArguments(generator, std::span(argv, static_cast<std::size_t>(argc)), args)) {
    std::cerr << "usage: " << generator.usage << "\n";
    return 2;
  }
  try {
    std::filesystem::create_directories(args.outDir);
    const auto start = std::chrono::steady_clock::now();
    bool found = args.only.empty();
    for (const auto& item : items) {
      if (!args.only.empty() && item.fileName != args.only) continue;
      found = true;
      write(item, args.outDir);
    }
    if (!found) {
      throw std::runtime_error("no " + std::string(generator.itemKind) + " named " + args.only);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << generator.name << ": " << took.count() << " s\n";
  } catch (const std::exception& failure) {
    std::cerr << generator.name << ": " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace wtp1::tools
