#include "arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>

#include "errors.h"
#include "int_conversion.h"

namespace quorvel::cli {

namespace {

constexpr std::string_view kProgram = "quorvel-cli";

struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view synopsis;
};

constexpr std::array<CommandInfo, 6> kCommands{{
    {Command::Metadata, "metadata", "metadata [--index] [LOG]"},
    {Command::Filter, "filter", "filter ITEM [--side both|prem|cons|none] [LOG]"},
    {Command::Ratio, "ratio", "ratio [--dataset-size N] [LOG]"},
    {Command::CharFreq, "charfreq", "charfreq [--min N] [LOG]"},
    {Command::Rules, "rules",
     "rules [LOG] [--dataset-size N] [--sort KEY] [--ascending] [--top N] [--has ITEM]... "
     "[--exclude ITEM]... [--side prem|cons|both] [--match any|all|only|partial] "
     "[--min KEY=VALUE]... [--max KEY=VALUE]... [--prune-redundant] "
     "[--format text|csv|tsv|json]"},
    {Command::Items, "items",
     "items [LOG] [--side prem|cons|both] [--top N] [--format text|csv|tsv|json]"},
}};

const CommandInfo* FindCommand(std::string_view name) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const CommandInfo& info) { return info.name == name; });
  return found == kCommands.end() ? nullptr : &*found;
}

const CommandInfo& InfoOf(Command command) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const CommandInfo& info) { return info.command == command; });
  return found == kCommands.end() ? kCommands[0] : *found;
}

ArgumentError UsageError(const std::string& message, std::optional<Command> command) {
  return {std::string(kProgram) + ": " + message, UsageLine(command)};
}

/// The text of every option as given; each is checked and converted after the parse, so that
/// a bad value gets a message that names it.
struct RawArguments {
  bool help = false;
  bool version = false;
  bool index = false;
  bool ascending = false;
  bool prune_redundant = false;
  std::string item;
  std::string log = "-";
  std::string side;
  std::string value;  ///< ratio's --dataset-size, charfreq's --min
  std::string dataset_size;
  std::string sort;
  std::string top;
  std::string match;
  std::string format;
  std::vector<std::string> has, exclude, min, max;
};

/// The options and positionals of command, bound to raw.
void Describe(CLI::App& app, Command command, RawArguments& raw) {
  app.set_help_flag();  // help is this program's own text, and wins wherever it stands
  app.allow_extras();   // unknown options and arguments are reported below, by name
  app.add_flag("-h,--help", raw.help);
  app.add_flag("--version", raw.version);
  const auto value = [&](const char* name, std::string& target) { app.add_option(name, target); };
  const auto list = [&](const char* name, std::vector<std::string>& target) {
    app.add_option(name, target)->allow_extra_args(false);
  };
  switch (command) {
    case Command::Metadata:
      app.add_flag("--index", raw.index);
      break;
    case Command::Filter:
      app.add_option("ITEM", raw.item);
      value("--side", raw.side);
      break;
    case Command::Ratio:
      value("--dataset-size", raw.value);
      break;
    case Command::CharFreq:
      value("--min", raw.value);
      break;
    case Command::Rules:
      value("--dataset-size", raw.dataset_size);
      value("--sort", raw.sort);
      app.add_flag("--ascending", raw.ascending);
      value("--top", raw.top);
      list("--has", raw.has);
      list("--exclude", raw.exclude);
      value("--side", raw.side);
      value("--match", raw.match);
      list("--min", raw.min);
      list("--max", raw.max);
      app.add_flag("--prune-redundant", raw.prune_redundant);
      value("--format", raw.format);
      break;
    case Command::Items:
      value("--side", raw.side);
      value("--top", raw.top);
      value("--format", raw.format);
      break;
    default:
      break;
  }
  for (CLI::Option* option : app.get_options()) {
    if (option->get_expected_max() == 0) option->disable_flag_override();
  }
  app.add_option("LOG", raw.log);
}

bool IsFlag(const CLI::App& app, std::string_view name) {
  const CLI::Option* option = app.get_option_no_throw(std::string(name));
  return option && option->get_expected_max() == 0;
}

bool TakesValue(const CLI::App& app, std::string_view name) {
  const CLI::Option* option = app.get_option_no_throw(std::string(name));
  return option && option->get_expected_max() != 0 && !option->get_lnames().empty();
}

/// Arguments as CLI11 reads them (in reverse order). "--name=" has always been an empty value,
/// which CLI11 takes for a missing one: it is passed as "--name" "". A flag never takes "=".
std::variant<std::vector<std::string>, ArgumentError> Prepare(
    const CLI::App& app, const CommandInfo& info, const std::vector<std::string_view>& args) {
  std::vector<std::string> prepared;
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    options_ended = options_ended || arg == "--";
    const std::size_t equals = arg.find('=');
    if (!options_ended && arg.starts_with("--") && equals != std::string_view::npos) {
      const std::string_view name = arg.substr(0, equals);
      if (IsFlag(app, name)) {
        return UsageError("option '" + std::string(name) + "' takes no value", info.command);
      }
      if (TakesValue(app, name) && equals + 1 == arg.size()) {
        prepared.emplace_back(name);
        prepared.emplace_back();
        continue;
      }
    }
    prepared.emplace_back(arg);
  }
  std::reverse(prepared.begin(), prepared.end());
  return prepared;
}

/// CLI11 fails only when an option lacks its value: that is the last option given.
ArgumentError MissingValue(const CLI::App& app, const CommandInfo& info,
                           const std::vector<std::string_view>& args) {
  const auto last = std::find_if(args.rbegin(), args.rend(),
                                 [&](std::string_view arg) { return TakesValue(app, arg); });
  if (last == args.rend()) return UsageError("an option needs a value", info.command);
  return UsageError("option '" + std::string(*last) + "' needs a value", info.command);
}

/// The first argument that CLI11 left over: an unknown option or one positional too many.
std::optional<ArgumentError> LeftOver(const CLI::App& app, const CommandInfo& info) {
  for (const std::string& arg : app.remaining()) {
    if (arg == "--") continue;
    if (arg.starts_with("-") && arg != "-") {
      return UsageError(
          "unknown option '" + arg.substr(0, arg.find('=')) + "' for " + std::string(info.name),
          info.command);
    }
    return UsageError("unexpected argument '" + arg + "'", info.command);
  }
  return std::nullopt;
}

std::string Join(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

ArgumentError InvalidValue(const std::string& value, const std::string& option,
                           const std::vector<std::string_view>& expected, Command command) {
  return UsageError(
      "invalid value '" + value + "' for " + option + " (expected " + Join(expected) + ")",
      command);
}

/// The conversion is checked here so that a bad value stops the command before any work.
std::optional<ArgumentError> CheckInteger(const std::string& text) {
  if (TryStrToInt(text)) return std::nullopt;
  return ArgumentError{std::string(kProgram) + ": " + ErrorReportText(ConversionError(text).what()),
                       ""};
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<ArgumentError> SetFilterSide(Options& options, const std::string& side) {
  if (side == "both" || side == "prem" || side == "cons" || side == "none") {
    options.premise = side == "both" || side == "prem";
    options.consequence = side == "both" || side == "cons";
    return std::nullopt;
  }
  return InvalidValue(side, "--side", {"both", "prem", "cons", "none"}, Command::Filter);
}

/// Checks and converts the options of rules and items.
class RecordOptionReader {
 public:
  RecordOptionReader(const RawArguments& raw, const CLI::App& app, Command command)
      : raw_(raw), app_(app), command_(command) {}

  std::optional<ArgumentError> Read(Options& out) {
    if (Given("--dataset-size")) {
      const auto size = ParseNumber<std::int64_t>(raw_.dataset_size);
      if (!size || *size <= 0)
        return Invalid(raw_.dataset_size, "--dataset-size", {"a positive integer"});
      out.query.dataset_size = size;
    }
    if (Given("--sort")) {
      out.query.sort = rules::KeyFromName(raw_.sort);
      if (!out.query.sort) return Invalid(raw_.sort, "--sort", rules::KeyNames());
    }
    if (Given("--top")) {
      out.query.top = ParseNumber<std::size_t>(raw_.top);
      if (!out.query.top) return Invalid(raw_.top, "--top", {"a count of rows"});
    }
    if (Given("--side")) {
      const std::vector<std::string_view> sides{"prem", "cons", "both"};
      const auto found = std::find(sides.begin(), sides.end(), raw_.side);
      if (found == sides.end()) return Invalid(raw_.side, "--side", sides);
      out.query.filter.side = static_cast<rules::Side>(found - sides.begin());
    }
    if (Given("--match")) {
      const std::vector<std::string_view> matches{"any", "all", "only", "partial"};
      const auto found = std::find(matches.begin(), matches.end(), raw_.match);
      if (found == matches.end()) return Invalid(raw_.match, "--match", matches);
      out.query.filter.match = static_cast<rules::Match>(found - matches.begin());
    }
    if (Given("--format")) {
      const auto format = rules::FormatFromName(raw_.format);
      if (!format) return Invalid(raw_.format, "--format", {"text", "csv", "tsv", "json"});
      out.format = *format;
    }
    out.query.ascending = raw_.ascending;
    out.query.filter.prune_redundant = raw_.prune_redundant;
    out.query.filter.has = raw_.has;
    out.query.filter.exclude = raw_.exclude;
    if (auto error = ReadBounds(raw_.min, "--min", out.query.filter.min)) return error;
    return ReadBounds(raw_.max, "--max", out.query.filter.max);
  }

 private:
  bool Given(const char* name) const {
    const CLI::Option* option = app_.get_option_no_throw(name);
    return option && option->count() > 0;
  }

  ArgumentError Invalid(const std::string& value, const std::string& option,
                        const std::vector<std::string_view>& expected) const {
    return InvalidValue(value, option, expected, command_);
  }

  /// KEY=VALUE pairs.
  std::optional<ArgumentError> ReadBounds(const std::vector<std::string>& texts,
                                          const std::string& option,
                                          std::vector<rules::Bound>& bounds) const {
    for (const std::string& text : texts) {
      const std::size_t equals = text.find('=');
      if (equals == std::string::npos) return Invalid(text, option, {"KEY=VALUE"});
      const auto key = rules::KeyFromName(std::string_view(text).substr(0, equals));
      if (!key) {
        return Invalid(text.substr(0, equals), option + " KEY", rules::KeyNames());
      }
      const std::string number = text.substr(equals + 1);
      const auto value = ParseNumber<double>(number);
      if (!value) return Invalid(number, option + " " + text.substr(0, equals), {"a number"});
      bounds.push_back({*key, *value});
    }
    return std::nullopt;
  }

  const RawArguments& raw_;
  const CLI::App& app_;
  Command command_;
};

/// Checks and converts what the command line gave.
std::optional<ArgumentError> Convert(const RawArguments& raw, const CLI::App& app,
                                     Options& options) {
  options.log = raw.log;
  options.index = raw.index;
  switch (options.command) {
    case Command::Filter:
      if (!app.get_option("ITEM")->count()) {
        return UsageError("filter needs an ITEM", Command::Filter);
      }
      options.item = raw.item;
      if (!app.get_option("--side")->count()) return std::nullopt;
      return SetFilterSide(options, raw.side);
    case Command::Ratio:
      if (!app.get_option("--dataset-size")->count()) return std::nullopt;
      options.dataset_size = raw.value;
      return CheckInteger(options.dataset_size);
    case Command::CharFreq:
      if (!app.get_option("--min")->count()) return std::nullopt;
      options.min_count = raw.value;
      return CheckInteger(options.min_count);
    case Command::Rules:
    case Command::Items:
      return RecordOptionReader(raw, app, options.command).Read(options);
    default:
      return std::nullopt;
  }
}

Options CommandOnly(Command command) {
  Options options;
  options.command = command;
  return options;
}

}  // namespace

std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("no command given", std::nullopt);
  if (args[0] == "--help" || args[0] == "-h") return CommandOnly(Command::Help);
  if (args[0] == "--version") return CommandOnly(Command::Version);
  const CommandInfo* info = FindCommand(args[0]);
  if (!info) return UsageError("unknown command '" + std::string(args[0]) + "'", std::nullopt);

  RawArguments raw;
  CLI::App app(std::string(info->synopsis), std::string(info->name));
  Describe(app, info->command, raw);
  auto prepared = Prepare(app, *info, args);
  if (const auto* error = std::get_if<ArgumentError>(&prepared)) return *error;
  try {
    app.parse(std::get<std::vector<std::string>>(prepared));
  } catch (const CLI::ParseError&) {
    return MissingValue(app, *info, args);
  }
  if (raw.help) return CommandOnly(Command::Help);
  if (raw.version) return CommandOnly(Command::Version);
  if (auto error = LeftOver(app, *info)) return *error;

  Options options = CommandOnly(info->command);
  if (auto error = Convert(raw, app, options)) return *error;
  return options;
}

std::string UsageLine(std::optional<Command> command) {
  std::string line = "Usage: " + std::string(kProgram) + " ";
  if (command) {
    line.append(InfoOf(*command).synopsis);
  } else {
    line.append("metadata|filter|ratio|charfreq|rules|items [OPTIONS] [LOG]");
  }
  return line + " (see " + std::string(kProgram) + " --help)";
}

std::string HelpText() {
  return R"(Usage: quorvel-cli COMMAND [OPTIONS] [LOG]

Analyses the rule list of an Apriori association-rule log, one rule per line.
LOG is a file; without it, or when it is "-", the log is read from standard input.
The first four commands run the metadata analysis on the log first.

Commands:
  metadata [--index] [LOG]
      Print the most frequent premise and consequence items. With --index, then print
      the occurrence index lines of the premise side and of the consequence side, one
      per occurrence of a listed item, as "ITEM -> RULE !~ RANK": the item, the number
      of the log line that holds it (counted from 0, blank lines included) and the
      item's 1-based place in its list.
  filter ITEM [--side both|prem|cons|none] [LOG]
      Print the rules in which ITEM occurs on the chosen sides (default both), under one
      header per side, then the number of lines found.
  ratio [--dataset-size N] [LOG]
      Print every rule with its first support count divided by N (default 999).
  charfreq [--min N] [LOG]
      Print the characters "A" to "z" that occur more than N times (default 299) on the
      consequence side.
  rules [LOG] [OPTIONS]
      Read every line holding "==>" as a rule record (other lines are skipped; lines that
      hold "==>" but are not rules are reported on standard error) and print the records.
      --dataset-size N     the number of rows mined, for support and coverage (default:
                           the log's "Instances: N" line)
      --sort KEY           descending (ascending for rule); equal keys keep log order and
                           absent values go last. KEY: rule, conf, lift, lev, conv, count,
                           premise_count, support, coverage, premise_size,
                           consequence_size
      --ascending          sort ascending
      --top N              keep the first N rules
      --has ITEM           keep rules holding ITEM on the chosen side; repeatable
      --exclude ITEM       drop rules holding ITEM on the chosen side; repeatable
      --side prem|cons|both     where --has and --exclude look (default both)
      --match any|all|only|partial
                           --has keeps rules holding any (default) or all of the items,
                           only given items, or an item containing one of the texts
      --min KEY=VALUE      keep rules whose KEY is at least VALUE; repeatable
      --max KEY=VALUE      keep rules whose KEY is at most VALUE; repeatable
                           (a rule without KEY fails both)
      --prune-redundant    drop a rule when the log holds a rule with the same
                           consequence, a proper subset of its premise and a confidence
                           at least as high; only rules of the log can be compared
      --format text|csv|tsv|json   (default text)
      The filters and the pruning drop rules first, then the sort, then --top.
      Fields: rule, line, premise, consequence, premise_count, count, conf, lift, lev,
      lev_count, conv, ranked_by, support, coverage, consequence_support.
  items [LOG] [--side prem|cons|both] [--top N] [--format text|csv|tsv|json]
      Print every item with the number of rules that hold it on the premise side, on the
      consequence side and on either side ("rules"), by that count on the chosen side
      (default both: "rules"), ties in order of first appearance.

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
