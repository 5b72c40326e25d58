/*
 * Turns the words after the program name into a filled Options, or into an ArgumentError that
 * carries a message and a usage line. ParseArguments finds the command's row, lets Describe bind
 * the options of that command to the strings of a RawArguments, has Prepare rewrite the words for
 * CLI11, and parses. Help, version and leftover words are settled next, and Convert comes last,
 * because it reads both the bound texts and the parser's counts of what was given. The commands on
 * rule records go on to RecordOptionReader, which stops at the first bad value.
 */
#include "arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>

#include "enum_names.h"
#include "errors.h"
#include "int_conversion.h"

namespace quorvel::cli {

namespace {

// Prefix of the error messages and part of the usage and version lines. HelpText spells the name
// out in its own text, so a new name has to be entered there too.
constexpr std::string_view kProgram = "quorvel-cli";

// One row per command that does work. The synopsis serves twice: UsageLine prints it after an
// error, and ParseArguments hands it to CLI11 as the description of the app.
struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view synopsis;
};

// Help and Version have no row, since ParseArguments answers them before any lookup. A new command
// needs a row here, a larger count, and its cases in Describe and Convert. A count larger than the
// number of rows would compile and leave blank rows whose empty name matches an empty command
// word.
constexpr std::array<CommandInfo, 9> kCommands{{
    {Command::Metadata, "metadata", "metadata [--index] [LOG]"},
    {Command::Filter, "filter", "filter ITEM [--side both|prem|cons|none] [LOG]"},
    {Command::Ratio, "ratio", "ratio [--dataset-size N] [LOG]"},
    {Command::CharFreq, "charfreq", "charfreq [--min N] [LOG]"},
    {Command::Rules, "rules",
     "rules [LOG] [--dataset-size N] [--sort KEY] [--ascending] [--top N] [--has ITEM]... "
     "[--exclude ITEM]... [--side prem|cons|both] [--match any|all|only|partial] "
     "[--min KEY=VALUE]... [--max KEY=VALUE]... [--prune-redundant] "
     "[--measures LIST|all] [--adjust none|bonferroni|holm|bh] [--significant ALPHA] [--info] "
     "[--format text|csv|tsv|json|spmf|arules|mlxtend|spark|efficient-apriori] "
     "[--input-format NAME] [--item-names FILE] [--data FILE] [--holdout FILE] "
     "[--holdout-significant ALPHA] [--data-format table|basket|single|spmf] [--missing TEXT]"},
    {Command::Items, "items",
     "items [LOG] [--side prem|cons|both] [--top N] [--format text|csv|tsv|json] "
     "[--input-format NAME] [--item-names FILE]"},
    {Command::Pairs, "pairs",
     "pairs [LOG] [--dataset-size N] [--has ITEM]... [--exclude ITEM]... "
     "[--side prem|cons|both] [--match any|all|only|partial] [--min KEY=VALUE]... "
     "[--max KEY=VALUE]... [--prune-redundant] [--adjust none|bonferroni|holm|bh] "
     "[--significant ALPHA] [--top N] [--format text|csv|tsv|json] [--input-format NAME] "
     "[--item-names FILE] [--data FILE] [--holdout FILE] [--holdout-significant ALPHA] "
     "[--data-format table|basket|single|spmf] [--missing TEXT]"},
    {Command::Groups, "groups",
     "groups [LOG] [--dataset-size N] [--has ITEM]... [--exclude ITEM]... "
     "[--side prem|cons|both] [--match any|all|only|partial] [--min KEY=VALUE]... "
     "[--max KEY=VALUE]... [--prune-redundant] [--adjust none|bonferroni|holm|bh] "
     "[--significant ALPHA] [--k N] [--columns K] [--format text|csv|tsv|json] "
     "[--input-format NAME] [--item-names FILE] [--data FILE] [--holdout FILE] "
     "[--holdout-significant ALPHA] [--data-format table|basket|single|spmf] [--missing TEXT]"},
    {Command::Diff, "diff",
     "diff OLD NEW [--dataset-size N | --old-dataset-size N --new-dataset-size N] "
     "[--status gained,lost,changed,same] [--changed-by KEY=DELTA]... [--sort KEY] [--ascending] "
     "[--top N] [--has ITEM]... [--exclude ITEM]... [--side prem|cons|both] "
     "[--match any|all|only|partial] [--adjust none|bonferroni|holm|bh] "
     "[--format text|csv|tsv|json]"},
}};

// Matches the whole name, case included, so neither "Rules" nor "rul" finds a row. The pointer
// refers to the constant table and stays valid for the whole run; null means there is no such
// command.
const CommandInfo* FindCommand(std::string_view name) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const CommandInfo& info) { return info.name == name; });
  return found == kCommands.end() ? nullptr : &*found;
}

// A command without a row, such as Help, gets the first row, metadata, so that the reference
// returned is valid in every case.
const CommandInfo& InfoOf(Command command) {
  const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const CommandInfo& info) { return info.command == command; });
  return found == kCommands.end() ? kCommands[0] : *found;
}

// With a command, the usage line shows that command's synopsis; with nullopt it shows the general
// line that lists the commands.
ArgumentError UsageError(const std::string& message, std::optional<Command> command) {
  return {std::string(kProgram) + ": " + message, UsageLine(command)};
}

/// The text of every option as given; each is checked and converted after the parse, so that
/// a bad value gets a message that names it.
struct RawArguments {
  // The flags start as false and are set by the parse. Since no conversion can fail for them,
  // Convert and the reader copy them without asking whether they were given.
  bool help = false;
  bool version = false;
  bool index = false;
  bool ascending = false;
  bool prune_redundant = false;
  bool info = false;
  std::string item;
  // Stays "-", which means standard input, when no positional names a file.
  std::string log = "-";
  // Shared by filter and the record commands, which accept different words: SetFilterSide knows
  // "none", ReadShared does not.
  std::string side;
  std::string value;  ///< ratio's --dataset-size, charfreq's --min
  std::string dataset_size;
  std::string sort;
  std::string top;
  std::string match;
  std::string format;
  std::string measures;
  std::string adjust;
  std::string significant;
  // One entry for each time the option was given, in command-line order.
  std::vector<std::string> has, exclude, min, max;
  // The rule file.
  std::string input_format;
  std::string item_names;
  // The transactions.
  std::string data, data_format, missing, holdout, holdout_significant;
  std::string new_log;  ///< diff: NEW (OLD is log)
  std::string old_dataset_size, new_dataset_size;
  std::string status;
  std::vector<std::string> changed_by;
  std::string groups, columns;  ///< groups: --k, --columns
};

/// The options that say how to read a rule file.
void DescribeRuleFile(CLI::App& app, RawArguments& raw) {
  app.add_option("--input-format", raw.input_format);
  app.add_option("--item-names", raw.item_names);
}

/// The options that select rules as rules does, for rules, pairs and groups.
void DescribeRuleFilters(CLI::App& app, RawArguments& raw) {
  // Bound as text like the others; ReadDatasetSize turns it into a number later.
  app.add_option("--dataset-size", raw.dataset_size);
  // The first element spells out std::pair so that the list has a type to deduce; the braced
  // elements after it are converted to that type.
  for (const auto& [name, target] : {std::pair{"--has", &raw.has},
                                     {"--exclude", &raw.exclude},
                                     {"--min", &raw.min},
                                     {"--max", &raw.max}}) {
    // CLI11 would otherwise let a vector option swallow the plain words that follow it. With one
    // value per occurrence, "--has a=1 run.log" puts "a=1" into has and leaves "run.log" for LOG.
    app.add_option(name, *target)->allow_extra_args(false);
  }
  for (const auto& [name, target] : {std::pair{"--side", &raw.side},
                                     {"--match", &raw.match},
                                     {"--adjust", &raw.adjust},
                                     {"--significant", &raw.significant},
                                     {"--format", &raw.format}}) {
    app.add_option(name, *target);
  }
  app.add_flag("--prune-redundant", raw.prune_redundant);
  DescribeRuleFile(app, raw);
  for (const auto& [name, target] : {std::pair{"--data", &raw.data},
                                     {"--data-format", &raw.data_format},
                                     {"--missing", &raw.missing},
                                     {"--holdout", &raw.holdout},
                                     {"--holdout-significant", &raw.holdout_significant}}) {
    app.add_option(name, *target);
  }
}

/// The options and positionals of command, bound to raw.
void Describe(CLI::App& app, Command command, RawArguments& raw) {
  app.set_help_flag();  // help is this program's own text, and wins wherever it stands
  app.allow_extras();   // unknown options and arguments are reported below, by name
  // These names are free only because the built-in help flag was removed above: CLI11 throws when
  // a name is added twice. As an ordinary flag, help merely sets a bool, and ParseArguments
  // decides what follows from it.
  app.add_flag("-h,--help", raw.help);
  app.add_flag("--version", raw.version);
  const auto value = [&](const char* name, std::string& target) { app.add_option(name, target); };
  // For repeatable options, with one value per occurrence for the same reason as in
  // DescribeRuleFilters.
  const auto list = [&](const char* name, std::vector<std::string>& target) {
    app.add_option(name, target)->allow_extra_args(false);
  };
  // An option left out of a command's case stays unknown to the parser: LeftOver reports it, and
  // RecordOptionReader::Given answers false for it. The reader depends on that to serve several
  // commands without asking which one it has.
  switch (command) {
    case Command::Metadata:
      app.add_flag("--index", raw.index);
      break;
    case Command::Filter:
      // Has to be added before LOG, which follows the switch, because CLI11 fills positionals in
      // the order in which they were added. "filter x run.log" gives ITEM "x" and LOG "run.log".
      app.add_option("ITEM", raw.item);
      value("--side", raw.side);
      break;
    case Command::Ratio:
      // Bound to value and not to dataset_size: ratio keeps its number as text, and Convert checks
      // it with CheckInteger, not with the reader's ReadDatasetSize.
      value("--dataset-size", raw.value);
      break;
    case Command::CharFreq:
      value("--min", raw.value);
      break;
    case Command::Rules:
      DescribeRuleFilters(app, raw);
      value("--sort", raw.sort);
      app.add_flag("--ascending", raw.ascending);
      value("--top", raw.top);
      value("--measures", raw.measures);
      app.add_flag("--info", raw.info);
      break;
    case Command::Items:
      value("--side", raw.side);
      value("--top", raw.top);
      value("--format", raw.format);
      DescribeRuleFile(app, raw);
      break;
    case Command::Pairs:
      DescribeRuleFilters(app, raw);
      value("--top", raw.top);
      break;
    case Command::Groups:
      DescribeRuleFilters(app, raw);
      value("--k", raw.groups);
      value("--columns", raw.columns);
      break;
    case Command::Diff:
      // diff lists its options one by one and does not call DescribeRuleFilters, because it takes
      // neither --min and --max nor the options for rule files and transactions.
      value("--dataset-size", raw.dataset_size);
      value("--old-dataset-size", raw.old_dataset_size);
      value("--new-dataset-size", raw.new_dataset_size);
      value("--status", raw.status);
      list("--changed-by", raw.changed_by);
      value("--sort", raw.sort);
      app.add_flag("--ascending", raw.ascending);
      value("--top", raw.top);
      list("--has", raw.has);
      list("--exclude", raw.exclude);
      value("--side", raw.side);
      value("--match", raw.match);
      value("--adjust", raw.adjust);
      value("--format", raw.format);
      break;
    default:
      break;
  }
  // An expected maximum of 0 marks a flag, the same test that IsFlag makes. With the override
  // disabled, CLI11 does not let "=value" set a flag either. The loop has to come after the
  // switch, or the flags added there would be missed.
  for (CLI::Option* option : app.get_options()) {
    if (option->get_expected_max() == 0) option->disable_flag_override();
  }
  // OLD shares raw.log with the LOG of the other commands. As OLD is added first, a single word
  // fills OLD and leaves NEW without a count, which is what the reader's check for diff looks at.
  if (command == Command::Diff) {
    app.add_option("OLD", raw.log);
    app.add_option("NEW", raw.new_log);
  } else {
    app.add_option("LOG", raw.log);
  }
}

// An unknown name gives null and so false. TakesValue answers false for it as well, so Prepare
// passes unknown options on unchanged and LeftOver can name them after the parse.
bool IsFlag(const CLI::App& app, std::string_view name) {
  const CLI::Option* option = app.get_option_no_throw(std::string(name));
  return option && option->get_expected_max() == 0;
}

// The test for long names excludes positionals. They expect a value too and can be looked up by
// name, so without it a plain argument spelled "LOG" would count as an option.
bool TakesValue(const CLI::App& app, std::string_view name) {
  const CLI::Option* option = app.get_option_no_throw(std::string(name));
  return option && option->get_expected_max() != 0 && !option->get_lnames().empty();
}

/// Arguments as CLI11 reads them (in reverse order). "--name=" has always been an empty value,
/// which CLI11 takes for a missing one: it is passed as "--name" "". A flag never takes "=".
std::variant<std::vector<std::string>, ArgumentError> Prepare(
    const CLI::App& app, const CommandInfo& info, const std::vector<std::string_view>& args) {
  // Filled in command-line order and reversed once at the end.
  std::vector<std::string> prepared;
  bool options_ended = false;
  // Starts at 1 because args[0] is the command name, which is no argument of the app.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Stays true from "--" onwards, so a later word such as "--x=1" is passed on untouched as a
    // positional. The "--" itself is passed on as well, since CLI11 needs it.
    options_ended = options_ended || arg == "--";
    const std::size_t equals = arg.find('=');
    // Only the first "=" counts, so in "--min=conf=0.9" the name is "--min" and the rest belongs
    // to the value.
    if (!options_ended && arg.starts_with("--") && equals != std::string_view::npos) {
      const std::string_view name = arg.substr(0, equals);
      // Caught before the parse so that the message can name the flag: "--index=yes" gives "option
      // '--index' takes no value".
      if (IsFlag(app, name)) {
        return UsageError("option '" + std::string(name) + "' takes no value", info.command);
      }
      // True only when nothing follows the "=". "--missing=" becomes the two words "--missing" and
      // "", while "--top=5" is left for CLI11 to split.
      if (TakesValue(app, name) && equals + 1 == arg.size()) {
        prepared.emplace_back(name);
        prepared.emplace_back();
        continue;
      }
    }
    prepared.emplace_back(arg);
  }
  // The vector form of CLI11's parse takes its words from the back. "rules --top= run.log"
  // therefore leaves here as "run.log", "", "--top".
  std::reverse(prepared.begin(), prepared.end());
  return prepared;
}

/// CLI11 fails only when an option lacks its value: that is the last option given.
ArgumentError MissingValue(const CLI::App& app, const CommandInfo& info,
                           const std::vector<std::string_view>& args) {
  // Searches the words as typed, from the end. In "rules --sort conf --top" it stops at "--top". A
  // word like "--top=5" does not match, because the whole word is looked up as a name, and it
  // carries its value anyway.
  const auto last = std::find_if(args.rbegin(), args.rend(),
                                 [&](std::string_view arg) { return TakesValue(app, arg); });
  // Guards the dereference below for the case that no word is an option with a value.
  if (last == args.rend()) return UsageError("an option needs a value", info.command);
  return UsageError("option '" + std::string(*last) + "' needs a value", info.command);
}

/// The first argument that CLI11 left over: an unknown option or one positional too many.
std::optional<ArgumentError> LeftOver(const CLI::App& app, const CommandInfo& info) {
  // Returns on the first word that is not "--", so one error is reported at a time, in
  // command-line order.
  for (const std::string& arg : app.remaining()) {
    if (arg == "--") continue;
    // A lone "-" stands for standard input and is treated as a positional. The name is cut at the
    // "=", so "--foo=3" is reported as "--foo"; without an "=", find gives npos and substr keeps
    // the whole word.
    if (arg.starts_with("-") && arg != "-") {
      return UsageError(
          "unknown option '" + arg.substr(0, arg.find('=')) + "' for " + std::string(info.name),
          info.command);
    }
    return UsageError("unexpected argument '" + arg + "'", info.command);
  }
  return std::nullopt;
}

// Builds the list of choices for a message: one name gives "a", two give "a or b", three give "a,
// b or c". An empty list gives an empty text.
std::string Join(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Nothing precedes the first name; " or " precedes the last one and ", " the names between.
    if (i) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// The expected texts may be the accepted words or one phrase that describes the value. A bad --k
// reads "invalid value '0' for --k (expected a count from 1 to 200)", after the program name and
// before the command's usage line.
ArgumentError InvalidValue(const std::string& value, const std::string& option,
                           const std::vector<std::string_view>& expected, Command command) {
  return UsageError(
      "invalid value '" + value + "' for " + option + " (expected " + Join(expected) + ")",
      command);
}

/// The conversion is checked here so that a bad value stops the command before any work.
std::optional<ArgumentError> CheckInteger(const std::string& text) {
  // The converted number is dropped, as the options of ratio and charfreq hold the text. The error
  // carries an empty usage part, unlike those built by UsageError.
  if (TryStrToInt(text)) return std::nullopt;
  return ArgumentError{std::string(kProgram) + ": " + ErrorReportText(ConversionError(text).what()),
                       ""};
}

// Accepts the text only when all of it is one number of the requested type. std::from_chars skips
// no blanks and takes no leading "+", so " 5" and "+5" fail; "12x" fails because the end is not
// reached; "-1" fails for an unsigned type; a number too large for the type fails with an error
// code. For double it also reads "inf" and "nan", which callers must allow for in their range
// checks.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Turns one word into two switches: "both" sets both, "prem" and "cons" set one and clear the
// other, "none" clears both. Convert calls it only when --side was given, so otherwise the
// defaults of Options stand.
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
  // Keeps references to raw and app, so the reader must not outlive them. Convert uses it as a
  // temporary for a single Read.
  RecordOptionReader(const RawArguments& raw, const CLI::App& app, Command command)
      : raw_(raw), app_(app), command_(command) {}

  // Serves rules, items, pairs and groups alike: an option that the command does not have counts
  // as not given, and its step does nothing. After an error, out may be partly filled, and
  // ParseArguments then returns the error and drops the options.
  std::optional<ArgumentError> Read(Options& out) {
    if (auto error = ReadDatasetSize("--dataset-size", raw_.dataset_size, out.query.dataset_size)) {
      return error;
    }
    // The lookup gives an empty optional for an unknown key, and the error lists the keys from the
    // same module.
    if (Given("--sort")) {
      out.query.sort = rules::KeyFromName(raw_.sort);
      if (!out.query.sort) return Invalid(raw_.sort, "--sort", rules::KeyNames());
    }
    // Only rules passes a place for the format of another tool. For the other commands the null
    // pointer makes names such as "spmf" invalid values of --format.
    if (auto error = ReadShared(out.query.top, out.query.filter, out.format,
                                command_ == Command::Rules ? &out.tool_format : nullptr)) {
      return error;
    }
    if (auto error = ReadRuleFileOptions(out)) return error;
    if (auto error = ReadDataOptions(out)) return error;
    if (Given("--measures")) {
      // Depends on ReadShared having run, because that is where tool_format is set. An earlier
      // check would let a tool format combine with added measures.
      if (out.tool_format) {
        return UsageError("--measures adds fields to text, csv, tsv and json; --format " +
                              raw_.format + " has the columns of its tool",
                          command_);
      }
      if (auto error = ReadMeasures(out.measures)) return error;
    }
    if (Given("--adjust")) {
      const auto adjust = rules::AdjustFromName(raw_.adjust);
      if (!adjust) return Invalid(raw_.adjust, "--adjust", {"none", "bonferroni", "holm", "bh"});
      out.query.adjust = *adjust;
    }
    if (Given("--significant")) {
      const auto alpha = ParseNumber<double>(raw_.significant);
      // Written as a negated range because every comparison with NaN is false: "nan" parses as a
      // double, fails both comparisons and is refused. The test for an empty optional has to come
      // first, as the others dereference it.
      if (!alpha || !(*alpha >= 0 && *alpha <= 1)) {
        return Invalid(raw_.significant, "--significant", {"a probability from 0 to 1"});
      }
      // --significant has no field of its own but becomes an upper bound: "--significant 0.05"
      // adds the pair of FisherPAdjusted and 0.05. ReadBounds later appends the --max pairs to the
      // same list, so it must not clear it.
      out.query.filter.max.push_back({rules::Key::FisherPAdjusted, *alpha});
    }
    if (auto error = ReadGrouping(out.grouping)) return error;
    out.info = raw_.info;
    out.query.ascending = raw_.ascending;
    out.query.filter.prune_redundant = raw_.prune_redundant;
    // The --min and --max texts come last, after the bounds made from --holdout-significant and
    // --significant.
    if (auto error = ReadBounds(raw_.min, "--min", out.query.filter.min)) return error;
    return ReadBounds(raw_.max, "--max", out.query.filter.max);
  }

  // The overload for diff. Its query type, sort fields and sizes differ from those of the other
  // commands, but the item filter, --top and --format go through the same ReadShared.
  std::optional<ArgumentError> Read(DiffOptions& out) {
    // One check covers both names: positionals are filled in order, so a NEW that was given
    // implies an OLD. The count is used because raw.log holds "-" even when nothing was given.
    if (!app_.get_option("NEW")->count()) return UsageError("diff needs OLD and NEW", command_);
    out.old_log = raw_.log;
    out.new_log = raw_.new_log;
    // Standard input is a single stream, so it cannot supply two separate files.
    if (out.old_log == "-" && out.new_log == "-") {
      return UsageError("OLD and NEW cannot both be standard input", command_);
    }
    // Refused because one size for both runs and a size for one run would contradict each other;
    // the two specific options may be given together.
    if (Given("--dataset-size") && (Given("--old-dataset-size") || Given("--new-dataset-size"))) {
      return UsageError(
          "--dataset-size gives both sizes; it goes without --old-dataset-size and "
          "--new-dataset-size",
          command_);
    }
    if (auto error = ReadDatasetSize("--dataset-size", raw_.dataset_size, out.old_dataset_size)) {
      return error;
    }
    // Copies the common size before --old-dataset-size is read. If the copy came later, a size
    // given for OLD alone would also become the size of NEW. With "--dataset-size 500" both end as
    // 500, as ReadDatasetSize leaves its target alone when its option is absent.
    out.new_dataset_size = out.old_dataset_size;
    if (auto error =
            ReadDatasetSize("--old-dataset-size", raw_.old_dataset_size, out.old_dataset_size)) {
      return error;
    }
    if (auto error =
            ReadDatasetSize("--new-dataset-size", raw_.new_dataset_size, out.new_dataset_size)) {
      return error;
    }
    if (auto error = ReadStatuses(out.query.filter)) return error;
    if (auto error = ReadChangedBy(out.query.filter)) return error;
    if (Given("--sort")) {
      // Looks among the diff fields and not among the rule keys that Read(Options&) uses, so the
      // two commands accept different names.
      out.query.sort = rules::DiffFieldFromName(raw_.sort);
      if (!out.query.sort) return Invalid(raw_.sort, "--sort", rules::DiffFieldNames());
    }
    if (Given("--adjust")) {
      const auto adjust = rules::AdjustFromName(raw_.adjust);
      if (!adjust) return Invalid(raw_.adjust, "--adjust", {"none", "bonferroni", "holm", "bh"});
      out.adjust = *adjust;
    }
    // Without --ascending the direction is left to the key and not fixed as descending.
    out.query.direction =
        raw_.ascending ? rules::SortDirection::Ascending : rules::SortDirection::KeyDefault;
    // Leaves out the tool_format argument, whose default is null, so diff accepts only text, csv,
    // tsv and json.
    return ReadShared(out.query.top, out.query.filter.items, out.format);
  }

 private:
  /// groups: --k N (1 to 200) and --columns K (at least 1).
  std::optional<ArgumentError> ReadGrouping(rules::GroupingOptions& grouping) const {
    if (Given("--k")) {
      const auto k = ParseNumber<std::size_t>(raw_.groups);
      // The empty optional is tested first, since *k may be read only when the parse succeeded. A
      // text such as "-3" is already refused by the unsigned parse.
      if (!k || *k < 1 || *k > 200) return Invalid(raw_.groups, "--k", {"a count from 1 to 200"});
      grouping.groups = *k;
    }
    if (Given("--columns")) {
      const auto columns = ParseNumber<std::size_t>(raw_.columns);
      // Both ends are included: 1 and 1000 pass, 0 and 1001 do not.
      if (!columns || *columns < 1 || *columns > 1000) {
        return Invalid(raw_.columns, "--columns", {"a count from 1 to 1000"});
      }
      grouping.columns = *columns;
    }
    return std::nullopt;
  }

  /// --status LIST: the statuses to keep.
  std::optional<ArgumentError> ReadStatuses(rules::DiffFilter& filter) const {
    // Leaves before the fill below, so that without --status the filter keeps its default
    // selection.
    if (!Given("--status")) return std::nullopt;
    // Clears the default first, so that only the listed statuses remain: "lost,same" ends with
    // exactly two entries set. A status named twice sets its entry twice, which changes nothing.
    filter.statuses.fill(false);
    // Used for the error message only; the lookup below decides what is valid, so a new status has
    // to be added in both places.
    const std::vector<std::string_view> names{"gained", "lost", "changed", "same"};
    for (const auto name : Split(raw_.status)) {
      const auto status = rules::DiffStatusFromName(name);
      if (!status) return Invalid(std::string(name), "--status", names);
      // The numeric value of the status is its index, so the array needs a slot for each
      // enumerator.
      filter.statuses[static_cast<std::size_t>(*status)] = true;
    }
    return std::nullopt;
  }

  /// --changed-by KEY=DELTA, repeatable.
  std::optional<ArgumentError> ReadChangedBy(rules::DiffFilter& filter) const {
    for (const std::string& text : raw_.changed_by) {
      // Calls the overload that takes one text, which appends its bound to the list.
      if (auto error = ReadChangedBy(text, filter.changed_by)) return error;
    }
    return std::nullopt;
  }

  // Tells an option that was given with an empty text from one that was not given, which the bound
  // string alone cannot show. The lookup that does not throw matters because commands have
  // different options: for items, "--sort" is unknown and the answer is false.
  bool Given(const char* name) const {
    const CLI::Option* option = app_.get_option_no_throw(name);
    return option && option->count() > 0;
  }

  // Adds the reader's command, so that the usage line shown is that of the command typed.
  ArgumentError Invalid(const std::string& value, const std::string& option,
                        const std::vector<std::string_view>& expected) const {
    return InvalidValue(value, option, expected, command_);
  }

  std::optional<ArgumentError> ReadRuleFileOptions(Options& out) const {
    if (Given("--input-format")) {
      out.input_format = rules::InputFormatFromName(raw_.input_format);
      if (!out.input_format) {
        std::vector<std::string_view> names;
        // The names come from the list of formats itself, so the message follows when a format is
        // added there.
        for (const auto format : rules::InputFormats()) {
          names.push_back(rules::InputFormatName(format));
        }
        return Invalid(raw_.input_format, "--input-format", names);
      }
    }
    if (Given("--item-names")) {
      // An empty text reaches this point through "--item-names=", which Prepare splits into the
      // name and "".
      if (raw_.item_names.empty()) return Invalid(raw_.item_names, "--item-names", {"a file"});
      out.item_names = raw_.item_names;
    }
    return std::nullopt;
  }

  /// --data, --holdout and how they are read.
  std::optional<ArgumentError> ReadDataOptions(Options& out) const {
    // The elements hold pointers so that one loop can read either text and write either target. As
    // with the pairs above, the first element names the type for the rest.
    for (const auto& [option, text, target] : {std::tuple{"--data", &raw_.data, &out.data},
                                               {"--holdout", &raw_.holdout, &out.holdout}}) {
      if (!Given(option)) continue;
      if (text->empty()) return Invalid(*text, option, {"a file"});
      *target = *text;
    }
    // The size would have two sources: the count of the transactions and the number given.
    // --holdout is not part of this check, as it does not supply the size of the mined data.
    if (Given("--data") && Given("--dataset-size")) {
      return UsageError("--data counts the dataset size; it goes without --dataset-size", command_);
    }
    if (Given("--data-format")) {
      out.data_read.format = rules::ParseDataFormat(raw_.data_format);
      if (!out.data_read.format) {
        return Invalid(raw_.data_format, "--data-format", {"table", "basket", "single", "spmf"});
      }
    }
    // Stored without a check for emptiness, so "--missing=" sets the empty text on purpose.
    if (Given("--missing")) out.data_read.missing = raw_.missing;
    if (Given("--holdout-significant")) {
      // The bound below is on a field computed from the holdout file, so without that file there
      // would be nothing to compare.
      if (!Given("--holdout")) {
        return UsageError("--holdout-significant needs --holdout FILE", command_);
      }
      const auto alpha = ParseNumber<double>(raw_.holdout_significant);
      // The same negated range as for --significant, which refuses "nan" along with numbers
      // outside 0 to 1.
      if (!alpha || !(*alpha >= 0 && *alpha <= 1)) {
        return Invalid(raw_.holdout_significant, "--holdout-significant",
                       {"a probability from 0 to 1"});
      }
      out.query.filter.max.push_back({rules::Key::HoldoutFisherPAdjusted, *alpha});
    }
    return std::nullopt;
  }

  // The option name serves both the lookup and the message, which lets diff use the method for
  // three options. An absent option leaves size unchanged, and the reading order in
  // Read(DiffOptions&) relies on this.
  std::optional<ArgumentError> ReadDatasetSize(const char* option, const std::string& text,
                                               std::optional<std::int64_t>& size) const {
    if (!Given(option)) return std::nullopt;
    // Parsed as a signed number, so "-5" is read and then refused together with 0 by the range
    // check below.
    size = ParseNumber<std::int64_t>(text);
    if (!size || *size <= 0) return Invalid(text, option, {"a positive integer"});
    return std::nullopt;
  }

  /// The options that rules, items and diff read alike: --top, the item filter, --format
  /// (for rules, also the formats of other tools: tool_format).
  std::optional<ArgumentError> ReadShared(
      std::optional<std::size_t>& top, rules::RuleFilter& filter, rules::Format& format,
      std::optional<rules::ToolFormat>* tool_format = nullptr) const {
    if (Given("--top")) {
      // Zero is a valid count here. Negative or fractional texts are not, because the unsigned
      // parse has to use up the whole text.
      top = ParseNumber<std::size_t>(raw_.top);
      if (!top) return Invalid(raw_.top, "--top", {"a count of rows"});
    }
    if (Given("--side")) {
      // The order matters: EnumFromName receives nothing but this list and the text, so a name's
      // place in the list has to agree with the enumerator of rules::Side. The same holds for
      // rules::Match below.
      const std::vector<std::string_view> sides{"prem", "cons", "both"};
      const auto side = rules::EnumFromName<rules::Side>(sides, raw_.side);
      if (!side) return Invalid(raw_.side, "--side", sides);
      filter.side = *side;
    }
    if (Given("--match")) {
      const std::vector<std::string_view> matches{"any", "all", "only", "partial"};
      const auto match = rules::EnumFromName<rules::Match>(matches, raw_.match);
      if (!match) return Invalid(raw_.match, "--match", matches);
      filter.match = *match;
    }
    if (Given("--format")) {
      if (auto error = ReadFormat(format, tool_format)) return error;
    }
    // Copied without asking Given: both lists are empty when the options were not used or the
    // command does not have them.
    filter.has = raw_.has;
    filter.exclude = raw_.exclude;
    return std::nullopt;
  }

  std::optional<ArgumentError> ReadFormat(rules::Format& format,
                                          std::optional<rules::ToolFormat>* tool_format) const {
    // The program's own formats are tried first, so a name known to both lookups would mean the
    // program's own.
    if (const auto chosen = rules::FormatFromName(raw_.format)) {
      format = *chosen;
      return std::nullopt;
    }
    std::vector<std::string_view> names{"text", "csv", "tsv", "json"};
    // A null pointer means that the caller writes no other tool's format, and then those names are
    // missing from the message as well.
    if (tool_format) {
      *tool_format = rules::ToolFormatFromName(raw_.format);
      // On this path format keeps the value it had, and the filled tool_format is what tells the
      // two cases apart.
      if (*tool_format) return std::nullopt;
      for (const auto tool : rules::ToolFormats()) names.push_back(rules::ToolFormatName(tool));
    }
    return Invalid(raw_.format, "--format", names);
  }

  /// --changed-by KEY=DELTA
  std::optional<ArgumentError> ReadChangedBy(const std::string& text,
                                             std::vector<rules::DeltaBound>& bounds) const {
    // Splits at the first "=", so "lift=0.1" gives the key "lift" and the number "0.1". An empty
    // key or number is not caught here but goes on to the lookup or the parse.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return Invalid(text, "--changed-by", {"KEY=DELTA"});
    const std::string key = text.substr(0, equals);
    const auto quantity = rules::QuantityFromName(key);
    if (!quantity) {
      // For the message only; the list has to be kept in step with the names that QuantityFromName
      // accepts.
      const std::vector<std::string_view> keys{"count", "premise_count", "support", "conf",
                                               "lift",  "lev",           "conv"};
      return Invalid(key, "--changed-by KEY", keys);
    }
    const std::string number = text.substr(equals + 1);
    const auto delta = ParseNumber<double>(number);
    // Refuses negative numbers and, through the negation, "nan". A delta of 0 is allowed.
    // "lift=-1" gives "invalid value '-1' for --changed-by lift (expected a number not below 0)".
    if (!delta || !(*delta >= 0)) {
      return Invalid(number, "--changed-by " + key, {"a number not below 0"});
    }
    bounds.push_back({*quantity, *delta});
    return std::nullopt;
  }

  /// "a,b,c" -> a, b, c
  static std::vector<std::string_view> Split(std::string_view list) {
    // The parts are views into list, so the text behind it has to live as long as they are used;
    // ReadStatuses passes a string owned by raw.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
      const std::size_t comma = list.find(',', start);
      // After the last comma, comma is npos and the length npos - start exceeds what is left, so
      // substr cuts it to the rest. For "a,b" the first round takes 1 character from 0, the second
      // takes "b" from 2. An empty list gives one empty part, and "a," gives "a" and an empty
      // part.
      parts.push_back(list.substr(start, comma - start));
      if (comma == std::string_view::npos) return parts;
      start = comma + 1;
    }
  }

  /// "all" or a comma list of the added measures' names; kept in the registry's order.
  std::optional<ArgumentError> ReadMeasures(std::vector<rules::CountMeasure>& measures) const {
    const std::vector<rules::CountMeasure> added = rules::AddedMeasures();
    // "all" is special only as the whole text; within a list it is looked up like any other name.
    if (raw_.measures == "all") {
      measures = added;
      return std::nullopt;
    }
    std::vector<std::string_view> names{"all"};
    for (const auto measure : added) names.push_back(rules::InfoOf(measure).name);
    // One mark per measure, indexed by its numeric value. Marking first and collecting afterwards
    // removes duplicates and makes the order independent of the one typed.
    std::vector<bool> chosen(rules::kCountMeasureCount);
    std::string_view list = raw_.measures;
    // The test stands at the end so that an empty text is still looked up once and not passed over
    // as an empty list.
    do {
      const std::size_t comma = list.find(',');
      const std::string_view name = list.substr(0, comma);
      // Drops the name just read. After "cosine," the rest is empty and the loop ends, so one
      // trailing comma is accepted, unlike in Split, which yields an empty part for it.
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      const auto measure = rules::CountMeasureFromName(name);
      // A measure may have a valid name and still not be among the added ones; it is refused too,
      // since the collecting loop below would silently skip it.
      if (!measure || std::find(added.begin(), added.end(), *measure) == added.end()) {
        return Invalid(std::string(name), "--measures", names);
      }
      chosen[static_cast<std::size_t>(*measure)] = true;
    } while (!list.empty());
    // Follows the order of added: if cosine stands before phi there, "phi,cosine,phi" yields
    // cosine, phi.
    for (const auto measure : added) {
      if (chosen[static_cast<std::size_t>(measure)]) measures.push_back(measure);
    }
    return std::nullopt;
  }

  /// KEY=VALUE pairs.
  std::optional<ArgumentError> ReadBounds(const std::vector<std::string>& texts,
                                          const std::string& option,
                                          std::vector<rules::Bound>& bounds) const {
    // Appends to bounds and does not clear it, because for --max the list may already hold the
    // bounds of the two significance options.
    for (const std::string& text : texts) {
      const std::size_t equals = text.find('=');
      if (equals == std::string::npos) return Invalid(text, option, {"KEY=VALUE"});
      // The key is the part before the first "=", so "conf=0.9" bounds conf by 0.9. In "conf=1=2"
      // the number would be "1=2", which ParseNumber refuses.
      const auto key = rules::KeyFromName(std::string_view(text).substr(0, equals));
      if (!key) {
        return Invalid(text.substr(0, equals), option + " KEY", rules::KeyNames());
      }
      const std::string number = text.substr(equals + 1);
      const auto value = ParseNumber<double>(number);
      // No range is imposed here, because measures differ: lev can be negative and conv can be
      // infinite, so "-0.1" and "inf" are usable bounds.
      if (!value) return Invalid(number, option + " " + text.substr(0, equals), {"a number"});
      bounds.push_back({*key, *value});
    }
    return std::nullopt;
  }

  // References, not copies: the reader looks at the same texts and counts that the parse filled.
  const RawArguments& raw_;
  const CLI::App& app_;
  Command command_;
};

/// Checks and converts what the command line gave.
std::optional<ArgumentError> Convert(const RawArguments& raw, const CLI::App& app,
                                     Options& options) {
  // Set for every command, but diff takes its two files from the old_log and new_log that its
  // reader fills.
  options.log = raw.log;
  options.index = raw.index;
  // Relies on ParseArguments having set the command in options beforehand. Metadata needs no more
  // than the two lines above and ends in the default case.
  switch (options.command) {
    case Command::Filter:
      // Asks the parser for the count and not the string for emptiness, so an ITEM given as "" is
      // accepted as given.
      if (!app.get_option("ITEM")->count()) {
        return UsageError("filter needs an ITEM", Command::Filter);
      }
      options.item = raw.item;
      if (!app.get_option("--side")->count()) return std::nullopt;
      return SetFilterSide(options, raw.side);
    case Command::Ratio:
      // Without the option, the default text in Options stays and needs no check.
      if (!app.get_option("--dataset-size")->count()) return std::nullopt;
      // Stored before it is checked; if the check fails, ParseArguments returns the error and the
      // options are dropped.
      options.dataset_size = raw.value;
      return CheckInteger(options.dataset_size);
    case Command::CharFreq:
      if (!app.get_option("--min")->count()) return std::nullopt;
      options.min_count = raw.value;
      return CheckInteger(options.min_count);
    case Command::Rules:
    case Command::Items:
    case Command::Pairs:
    case Command::Groups:
      // The argument's type selects the overload: options goes to Read(Options&), options.diff
      // below to Read(DiffOptions&).
      return RecordOptionReader(raw, app, options.command).Read(options);
    case Command::Diff:
      return RecordOptionReader(raw, app, options.command).Read(options.diff);
    default:
      return std::nullopt;
  }
}

// Everything except the command keeps its default. Help and Version are returned like this, and
// for the other commands Convert fills in the rest.
Options CommandOnly(Command command) {
  Options options;
  options.command = command;
  return options;
}

}  // namespace

// Expects args without the program name: args[0] is the command. Errors come back as a value, and
// a CLI11 parse error is caught below and turned into one.
std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("no command given", std::nullopt);
  // Handled ahead of the command lookup, because "--help" in first place is no command name and
  // would be reported as an unknown one.
  if (args[0] == "--help" || args[0] == "-h") return CommandOnly(Command::Help);
  if (args[0] == "--version") return CommandOnly(Command::Version);
  const CommandInfo* info = FindCommand(args[0]);
  if (!info) return UsageError("unknown command '" + std::string(args[0]) + "'", std::nullopt);

  // Has to be declared before app and stay where it is: the options hold references to its
  // members, and the parse writes through them.
  RawArguments raw;
  CLI::App app(std::string(info->synopsis), std::string(info->name));
  Describe(app, info->command, raw);
  // Needs the options already described, since it asks app which names are flags and which take
  // values. It must not be const, because the parse consumes the vector.
  auto prepared = Prepare(app, *info, args);
  if (const auto* error = std::get_if<ArgumentError>(&prepared)) return *error;
  try {
    app.parse(std::get<std::vector<std::string>>(prepared));
  } catch (const CLI::ParseError&) {
    // Gets the original args and not the prepared ones, which are reversed and may be partly
    // consumed by now.
    return MissingValue(app, *info, args);
  }
  // Checked before leftovers and values, so "rules --bogus --help" shows the help and not an error
  // about "--bogus". Help wins over version when both are given.
  if (raw.help) return CommandOnly(Command::Help);
  if (raw.version) return CommandOnly(Command::Version);
  // Runs before Convert, so an unknown option is reported ahead of a bad value.
  if (auto error = LeftOver(app, *info)) return *error;

  Options options = CommandOnly(info->command);
  if (auto error = Convert(raw, app, options)) return *error;
  return options;
}

// Gives one line without a newline at its end, in contrast to HelpText and VersionText, which
// bring their own.
std::string UsageLine(std::optional<Command> command) {
  std::string line = "Usage: " + std::string(kProgram) + " ";
  if (command) {
    line.append(InfoOf(*command).synopsis);
  } else {
    // This list is written by hand, so a new row in kCommands has to be added here as well.
    line.append("metadata|filter|ratio|charfreq|rules|items|pairs|groups|diff [OPTIONS] [LOG]");
  }
  return line + " (see " + std::string(kProgram) + " --help)";
}

// The text begins right after the opening parenthesis so that the output has no blank first line.
// A closing parenthesis followed directly by a double quote would end the literal, so the text
// must not contain that pair. Limits and defaults stated here, such as at most 200 groups, are
// copies of values kept elsewhere and have to be changed together with them.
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
      LOG may also be a rule file of SPMF, R arules, mlxtend (CSV or JSON), Spark FPGrowth
      (JSON lines), efficient-apriori or Quorvel's own JSON, detected from its content.
      --dataset-size N     the number of rows mined, for support and coverage (default:
                           the log's "Instances: N" line)
      --sort KEY           descending (ascending for rule); equal keys keep log order and
                           absent values go last. KEY: rule, conf, lift, lev, conv, count,
                           premise_count, support, coverage, premise_size,
                           consequence_size, any measure of --measures, or a field
                           of --holdout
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
      --measures LIST|all  add these measures of the rule's 2x2 counts after the fields
                           (comma list, written in this order): consequence_count,
                           consequence_count_from, added_value, certainty, chi_squared,
                           chi_squared_p, collective_strength, cosine, counterexample,
                           doc, fisher_p, fisher_p_adjusted, imbalance, jaccard, kappa,
                           kulczynski, laplace, max_conf, odds_ratio, phi, relative_risk,
                           yule_q, yule_y
      --adjust none|bonferroni|holm|bh
                           how fisher_p_adjusted corrects for the number of rules (default
                           bh), over every rule of the log before any filter
      --significant ALPHA  keep the rules whose fisher_p_adjusted is at most ALPHA
      --info               print the format read, the rule count, the dataset size and
                           where it came from, and the lines not read, then exit; with
                           --data, also how many rules state counts that differ from the
                           data's and the data lines skipped (the same for --holdout)
      --format text|csv|tsv|json   (default text)
      --format spmf|arules|mlxtend|spark|efficient-apriori
                           write the rules as that tool writes its rule file (SPMF's
                           "@ITEM=" lines and rule lines, R's write.csv of the rules,
                           pandas' to_csv of mlxtend's table, Spark's JSON lines,
                           efficient-apriori's printed rules); a value the tool's file
                           has no place for is left out, one that is unknown is written
                           as the tool writes a missing one. SPMF needs every rule's count.
      --input-format NAME  read LOG as NAME: miner, spmf, arules, mlxtend, spark,
                           efficient-apriori or json (default: detected from the content)
      --item-names FILE    name SPMF's item ids with the "@ITEM=id=name" lines of FILE
      --data FILE          count every rule again in FILE, the transactions it was mined
                           from: n1x (premise_count), n11 (count), nx1 (consequence_count,
                           consequence_count_from "data") and N (dataset_size) replace the
                           file's, and every measure and support follows from them (conv is
                           n1x*nx0/(N*n10), inf when n10 = 0). Items meet by name (the
                           miner's quoted value sepallength='(-inf-5.5]' is the data's
                           sepallength=(-inf-5.5]); a rule item no transaction holds counts
                           0 and is named on standard error. Not with --dataset-size.
      --holdout FILE       count every rule in FILE, transactions the miner never saw, and
                           add the fields holdout_premise_count, holdout_count,
                           holdout_consequence_count, holdout_dataset_size, holdout_conf,
                           holdout_lift, holdout_fisher_p (the one-sided Fisher test on them)
                           and holdout_fisher_p_adjusted (over every rule with a holdout p,
                           by --adjust); each is also a key of --sort, --min and --max
      --holdout-significant ALPHA
                           keep the rules whose holdout_fisher_p_adjusted is at most ALPHA:
                           those that hold on data the miner never saw
      --data-format table|basket|single|spmf
                           the layout of --data and --holdout (default: detected): a table
                           with a header (the cell of column c holding v is the item c=v),
                           one basket of items a line, "transaction,item" lines, or SPMF's
                           item ids with "@ITEM=id=name" lines
      --missing TEXT       a table cell equal to TEXT is no item
      The filters and the pruning drop rules first, then the sort, then --top.
      Fields: rule, line, premise, consequence, premise_count, count, conf, lift, lev,
      lev_count, conv, ranked_by, support, coverage, consequence_support, source,
      dataset_size.
      Measures: for P ==> C, n11 is the rule count, n1x the premise count, nx1 the count of
      C's item set and N the dataset size: --dataset-size, else the log's "Instances:" line,
      else the one size that the log's counts and printed lift and conv allow. nx1 is the
      count the log states for C's item set (as some rule's premise, or premise and
      consequence), else the one integer that the printed lift, lev and conv allow.
      With --measures or a measure in --sort, --min, --max or --significant, conf, lift
      and lev are computed from the counts where they allow (else the printed value
      stands) and conv is computed where the log printed none. A division by zero is inf
      or -inf; 0/0 or missing counts give no value. fisher_p is the one-sided Fisher
      exact test of a positive association. The miner tested more item sets than it
      reported, so even adjusted p-values are optimistic.
  items [LOG] [--side prem|cons|both] [--top N] [--format text|csv|tsv|json]
        [--input-format NAME] [--item-names FILE]
      Print every item with the number of rules that hold it on the premise side, on the
      consequence side and on either side ("rules"), by that count on the chosen side
      (default both: "rules"), ties in order of first appearance.
  pairs [LOG] [the filters of rules] [--top N] [--format text|csv|tsv|json]
      Print every pair of a premise item and a consequence item that the selected rules
      hold: the number of rules holding the first in the premise and the second in the
      consequence ("rules"), and the largest conf and lift among them (as rules shows
      them under the same options; empty where none of those rules has one). Most rules
      first, ties in the order in which the pair first occurs (rule order, premise items
      in order, then consequence items in order). --dataset-size, --has, --exclude,
      --side, --match, --min, --max, --prune-redundant, --adjust, --significant, --data,
      --holdout and --holdout-significant select the rules as they do for rules; --top N
      keeps the first N pairs.
      Fields: premise_item, consequence_item, rules, max_conf, max_lift.
  groups [LOG] [the filters of rules] [--k N] [--columns K] [--format text|csv|tsv|json]
      Print the grouped matrix of the selected rules. Its columns are the K most frequent
      consequences (default 20; the rest share the column "other"); its rows are up to N
      groups of premises (default 20, at most 200): k-means over each premise's mean lift
      across the columns (mean conf where no selected rule has a lift), deterministic.
      One record per cell that holds rules: the group (most rules first) with its label,
      its most frequent items and how many premises besides ("{a=1, b=2} +31 premises"),
      its number of premises, the column's consequence, the cell's rules and their mean
      conf and lift. Every selected rule is in exactly one cell. The filters select the
      rules as they do for rules.
      Fields: group, group_label, group_premises, consequence, rules, mean_conf, mean_lift.
  diff OLD NEW [OPTIONS]
      Compare two rule files, in any of the formats rules reads (the two may differ), such
      as two mining runs of the same kind of data. Rules match by their item sets (the same
      premise items and the same consequence items, in any order). Every rule gives one
      record: status gained (only in NEW), lost (only in OLD), changed (in both, and its
      count, premise_count, conf, lift, lev, lev_count or conv differs, a measure present on
      one side only included) or same; then for each of count, premise_count, support, conf,
      lift, lev and conv the old value, the new value and the difference, new - old to 15
      significant digits (old_conf, new_conf, delta_conf, ...). change_p is the two-sided
      p-value of Fisher's exact test on the rule's counts in both runs, rows OLD and NEW,
      columns (count, premise_count - count): whether its confidence differs between the
      runs. Records: the rules of NEW in NEW's order, then the lost rules in OLD's order. A
      rule found twice in one file counts once (the first); the others are reported on
      standard error with their line numbers, as are lines that are not rules. The summary
      (rules in OLD, in NEW, gained, lost, changed, same) goes to standard error, or is the
      first line, after "# ", with --format text. OLD or NEW may be "-" (standard input).
      --dataset-size N     the number of rows mined in both runs, for support
      --old-dataset-size N, --new-dataset-size N
                           the sizes of each run (default: each file's "Instances: N")
      --status LIST        keep the records of these statuses (comma-separated: gained,
                           lost, changed, same; default all)
      --changed-by KEY=DELTA   keep changed rules whose |delta_KEY| is at least DELTA;
                           repeatable, all must hold. KEY: count, premise_count, support,
                           conf, lift, lev, conv
      --sort KEY           any numeric field (delta_lift, change_p, ...) or premise_size,
                           consequence_size; descending (ascending for old_rule and
                           new_rule), stable over the record order, absent values last
      --ascending          sort ascending
      --top N              keep the first N records
      --has, --exclude, --side, --match   the item filters of rules, on the rule's items
      --adjust none|bonferroni|holm|bh
                           change_p_adjusted: change_p adjusted over every rule found in
                           both runs, before any filter (default bh: Benjamini-Hochberg).
                           The miner tested more rules than it reported, so even adjusted
                           p-values are optimistic.
      --format text|csv|tsv|json   (default text)
      Fields: status, old_rule, new_rule, premise, consequence, old_count, new_count,
      delta_count, old_premise_count, ... delta_conv, change_p, change_p_adjusted.

Options:
  -h, --help     Show this help and exit.
  --version      Show the version and exit.

Exit status: 0 on success, 1 when the analysis or the log fails, 2 for a wrong command line.
)";
}

// QUORVEL_VERSION is not defined in this code and has to be something that can be appended to a
// std::string.
std::string VersionText() {
  return std::string(kProgram) + " " + QUORVEL_VERSION + "\n";
}

}  // namespace quorvel::cli
