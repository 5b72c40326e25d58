#pragma once

#include <cstdint>
#include <initializer_list>

namespace quorvel {

class Workspace;

/// An output that a metadata run may leave for the command that reads it. In the order in which
/// all of them are built.
enum class DeferredOutput : std::uint8_t {
  kPremiseTokens,    ///< prem_tokens, let go once both sides were selected
  kIndex,            ///< prem_index and cons_index
  kIndexLines,       ///< Memo_DELETEME and Memo_DELETEME2; needs the index
  kTokenLines,       ///< memo_buffer; needs the premise tokens
  kConsequenceList,  ///< memo_temp
  kTokenTables,      ///< cons_tokens; needs the premise tokens
};

/// What the last metadata run left out that a later command may still read. Each output is
/// built on demand, exactly as the run would have built it, from the tables the run left, after
/// the outputs it needs; it counts as built only once it is complete, so a command stopped
/// halfway leaves it pending for the next.
class DeferredOutputs {
 public:
  explicit DeferredOutputs(Workspace& ws) : ws_(ws) {}
  DeferredOutputs(const DeferredOutputs&) = delete;
  DeferredOutputs& operator=(const DeferredOutputs&) = delete;

  bool Pending(DeferredOutput output) const { return (pending_ & Bit(output)) != 0; }
  /// Notes an output that the run left out.
  void Defer(DeferredOutput output) { pending_ |= Bit(output); }
  /// Forgets outputs without building them: their panes were emptied, or a new run starts.
  void Drop(std::initializer_list<DeferredOutput> outputs);
  void DropAll() { pending_ = 0; }

  /// Builds output, when pending, and first what it needs.
  void Build(DeferredOutput output);
  /// Builds every pending output.
  void BuildAll();

 private:
  static constexpr std::uint8_t Bit(DeferredOutput output) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(output));
  }
  void BuildItself(DeferredOutput output);

  Workspace& ws_;
  std::uint8_t pending_ = 0;
};

}  // namespace quorvel
