/*
 * Maps each input format to its name and back. Both directions use one array indexed by the
 * enumerator's value, and an unknown name gives nullopt.
 */
#include "input_format.h"

#include <algorithm>

#include "enum_names.h"

namespace quorvel::rules {

namespace {

// Must keep the order of the InputFormat enumerators: index 5, for instance, has to name
// EfficientApriori.
constexpr std::array<std::string_view, kInputFormatCount> kNames{
    "miner", "spmf", "arules", "mlxtend", "spark", "efficient-apriori", "json"};

}  // namespace

std::string_view InputFormatName(InputFormat format) {
  return kNames[static_cast<std::size_t>(format)];
}

std::optional<InputFormat> InputFormatFromName(std::string_view name) {
  return EnumFromName<InputFormat>(kNames, name);
}

const std::array<InputFormat, kInputFormatCount>& InputFormats() {
  static constexpr std::array<InputFormat, kInputFormatCount> kAll{
      InputFormat::Miner,   InputFormat::Spmf,  InputFormat::Arules,
      InputFormat::Mlxtend, InputFormat::Spark, InputFormat::EfficientApriori,
      InputFormat::Json};
  return kAll;
}

}  // namespace quorvel::rules
