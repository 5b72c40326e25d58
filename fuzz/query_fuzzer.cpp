// libFuzzer target: the texts a user types into the queries (the filter item, the dataset size,
// the threshold) against one metadata run made once, so that every input only runs the queries
// and the fuzzer spends its time on the conversions, the division and the number format.
//
// Input layout: three header bytes, then the filter text and the dataset-size text (lengths from
// the header); the rest is the threshold text.
//   byte 0: bit 0 search premises, bit 1 search consequences, bit 2 filter for a ranked name
//           (byte 1 picks it) instead of the filter text, bit 3 "," as decimal separator
//   byte 1: filter text length, or which ranked name to filter for
//   byte 2: dataset-size text length

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "metadata.h"
#include "query_checks.h"
#include "reference_run.h"
#include "table_invariants.h"
#include "workspace.h"

namespace quorvel::fuzz {
namespace {

// Lines of the real logs, and support counts of every shape a count token can take: zero, the
// largest integer, hexadecimal, one that is not an integer, and a line without any.
constexpr std::string_view kLog =
    " 1. outlook=overcast 4 ==> play=yes 4    conf:(1)\n"
    " 2. temperature=cool 4 ==> humidity=normal 4    conf:(1)\n"
    " 3. humidity=normal windy=FALSE 4 ==> play=yes 4    conf:(1)\n"
    " 8. outlook=sunny humidity=high 3 ==> play=no 3    conf:(1)\n"
    "  1. petallength='(-inf-2.966667]' 50 ==> petalwidth='(-inf-0.9]' 50    conf:(1) lift:(3) "
    "lev:(0.22) [33] < conv:(33.33)>\n"
    "30001. &lt=1 dlrs=1 loss=1 net=1 note=1 87 ==> reuter=1 87    conf:(1)\n"
    "30017. 4th=1 qtr=1 103 ==> dlrs.=1 92    conf:(0.89)\n"
    " 60001. juice-sat-cord-ms=t biscuits=t frozen foods=t fruit=t total=high 277 ==> "
    "vegetables=t 243    conf:(0.88)\r\n"
    " 5001. duration='(-inf-26.666667]' 502 ==> job=skilled 331    conf:(0.66) < lift:(1.2)> "
    "lev:(0.05) [54] conv:(1.31)\n"
    "\n"
    " 12. play=yes 0 ==> outlook=rainy 0    conf:(0)\n"
    " 13. big=1 2147483647 ==> small=1 1    conf:(0)\n"
    " 14. hex=1 0x1F ==> $FF=1 $FF    conf:(1)\n"
    " 15. comma=1 3,5 ==> next=1 12345.6    conf:(1)\n"
    " 16. headline without counts\n"
    "outlook=overcast 7 ==> play=yes 7    conf:(1)\r"
    " 18. temperature=hot 9999 ==> play=no 1    conf:(0.0001)\n";

struct Analysis {
  Workspace ws{nullptr, 64};
  ReferenceRun reference;

  Analysis() {
    ws.Memo_input.SetText(kLog);
    GenerateMetadata(ws);
    CheckTables(ws);
    reference = RunReference(kLog, "", ws.tables.starting_slots);
    CheckAgainstReference(ws, reference, "", "");
  }
};

struct FuzzInput {
  bool premise = false;
  bool consequence = false;
  bool filter_ranked_name = false;
  char decimal_separator = '.';
  std::uint8_t filter_pick = 0;
  std::string_view filter, dataset_size, threshold;
};

FuzzInput SplitInput(const std::uint8_t* data, std::size_t size) {
  InputParts<3> parts(data, size);
  FuzzInput in;
  in.premise = parts.Header(0) & 1;
  in.consequence = parts.Header(0) & 2;
  in.filter_ranked_name = parts.Header(0) & 4;
  in.decimal_separator = parts.Header(0) & 8 ? ',' : '.';
  in.filter_pick = parts.Header(1);
  if (!in.filter_ranked_name) in.filter = parts.Take(parts.Header(1));
  in.dataset_size = parts.Take(parts.Header(2));
  in.threshold = parts.Rest();
  return in;
}

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::fuzz;
  static Analysis analysis;
  quorvel::Workspace& ws = analysis.ws;
  const FuzzInput in = SplitInput(data, size);
  // The queries only append to the two output panes: emptied, every input starts alike.
  ws.memo_result.Clear();
  ws.memo_sRules.Clear();

  const std::string item =
      in.filter_ranked_name ? RankedName(ws, in.filter_pick) : std::string(in.filter);
  CheckFilter(ws, item, in.premise, in.consequence, analysis.reference);
  CheckSupportRatio(ws, in.dataset_size, in.decimal_separator, analysis.reference);
  CheckCharFrequency(ws, in.threshold);
  return 0;
}
