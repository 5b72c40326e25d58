#include "arguments.h"

#include <array>

#include "errors.h"
#include "int_conversion.h"

namespace quorvel::cli {

namespace {

constexpr std::string_view kProgram = "quorvel-cli";

struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view synopsis;
  std::string_view option;  ///< the one option the command takes
  bool option_has_value;
};

constexpr std::array<CommandInfo, 4> kCommands{{
    {Command::Metadata, "metadata", "metadata [--index] [LOG]", "--index", false},
    {Command::Filter, "filter", "filter ITEM [--side both|prem|cons|none] [LOG]", "--side", true},
    {Command::Ratio, "ratio", "ratio [--dataset-size N] [LOG]", "--dataset-size", true},
    {Command::CharFreq, "charfreq", "charfreq [--min N] [LOG]", "--min", true},
}};

const CommandInfo* FindCommand(std::string_view name) {
  for (const auto& info : kCommands) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

const CommandInfo& InfoOf(Command command) {
  for (const auto& info : kCommands) {
    if (info.command == command) return info;
  }
  return kCommands[0];
}

ArgumentError UsageError(std::string message, std::optional<Command> command) {
  return {std::string(kProgram) + ": " + message, UsageLine(command)};
}

Options VersionOptions() {
  Options options;
  options.command = Command::Version;
  return options;
}

bool IsHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

/// The conversion is checked here so that a bad value stops the command before any work.
std::optional<ArgumentError> CheckInteger(const std::string& text) {
  if (TryStrToInt(text)) return std::nullopt;
  return ArgumentError{ErrorReportText(ConversionError(text).what()), ""};
}

std::optional<ArgumentError> SetSide(Options& options, std::string_view side) {
  if (side == "both" || side == "prem" || side == "cons" || side == "none") {
    options.premise = side == "both" || side == "prem";
    options.consequence = side == "both" || side == "cons";
    return std::nullopt;
  }
  return UsageError(
      "invalid value '" + std::string(side) + "' for --side (expected both, prem, cons or none)",
      Command::Filter);
}

std::optional<ArgumentError> SetOption(Options& options, std::string_view value) {
  switch (options.command) {
    case Command::Filter:
      return SetSide(options, value);
    case Command::Ratio:
      options.dataset_size = value;
      return CheckInteger(options.dataset_size);
    case Command::CharFreq:
      options.min_count = value;
      return CheckInteger(options.min_count);
    default:
      options.index = true;
      return std::nullopt;
  }
}

std::optional<ArgumentError> SetPositional(Options& options, std::string_view arg,
                                           int& positionals) {
  const bool wants_item = options.command == Command::Filter;
  const int index = positionals++;
  if (wants_item && index == 0) {
    options.item = arg;
  } else if (index == (wants_item ? 1 : 0)) {
    options.log = arg;
  } else {
    return UsageError("unexpected argument '" + std::string(arg) + "'", options.command);
  }
  return std::nullopt;
}

}  // namespace

std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string_view>& args) {
  Options options;
  if (args.empty()) return UsageError("no command given", std::nullopt);
  if (IsHelp(args[0])) return options;
  if (args[0] == "--version") return VersionOptions();
  const CommandInfo* info = FindCommand(args[0]);
  if (!info) return UsageError("unknown command '" + std::string(args[0]) + "'", std::nullopt);
  options.command = info->command;

  int positionals = 0;
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::optional<ArgumentError> error;
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      error = SetPositional(options, arg, positionals);
    } else if (arg == "--") {
      options_ended = true;
    } else if (IsHelp(arg)) {
      return Options{};
    } else if (arg == "--version") {
      return VersionOptions();
    } else {
      const std::size_t equals = arg.find('=');
      const std::string_view name = arg.substr(0, equals);
      if (name != info->option) {
        return UsageError(
            "unknown option '" + std::string(name) + "' for " + std::string(info->name),
            info->command);
      }
      std::string_view value;
      if (!info->option_has_value) {
        if (equals != std::string_view::npos) {
          return UsageError("option '" + std::string(name) + "' takes no value", info->command);
        }
      } else if (equals != std::string_view::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return UsageError("option '" + std::string(name) + "' needs a value", info->command);
      }
      error = SetOption(options, value);
    }
    if (error) return *error;
  }
  if (options.command == Command::Filter && positionals == 0) {
    return UsageError("filter needs an ITEM", Command::Filter);
  }
  return options;
}

std::string UsageLine(std::optional<Command> command) {
  std::string line = "Usage: " + std::string(kProgram) + " ";
  if (command) {
    line.append(InfoOf(*command).synopsis);
  } else {
    line.append("metadata|filter|ratio|charfreq [OPTIONS] [LOG]");
  }
  return line + " (see " + std::string(kProgram) + " --help)";
}

std::string HelpText() {
  return R"(Usage: quorvel-cli COMMAND [OPTIONS] [LOG]

Analyses the rule list of an Apriori association-rule log, one rule per line.
LOG is a file; without it, or when it is "-", the log is read from standard input.
Every command first runs the metadata analysis on the log.

Commands:
  metadata [--index] [LOG]
      Print the most frequent premise and consequence items. With --index, then print
      the occurrence index lines of the premise side and of the consequence side.
  filter ITEM [--side both|prem|cons|none] [LOG]
      Print the rules in which ITEM occurs on the chosen sides (default both), under one
      header per side, then the number of lines found.
  ratio [--dataset-size N] [LOG]
      Print every rule with its first support count divided by N (default 999).
  charfreq [--min N] [LOG]
      Print the characters "A" to "z" that occur more than N times (default 299) on the
      consequence side.

Options:
  -h, --help     Show this help and exit.
  --version      Show the version and exit.

Exit status: 0 on success, 1 when the analysis or the log fails, 2 for a wrong command line.
)";
}

std::string VersionText() {
  return std::string(kProgram) + " " + QUORVEL_VERSION + "\n";
}

}  // namespace quorvel::cli
