#pragma once

// Builds Transactions a transaction at a time: item names interned once (a hash lookup each),
// a transaction's ids sorted and made unique as it ends.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "transactions.h"

namespace quorvel::rules {

class TransactionsBuilder {
 public:
  /// The id of the item named name, new when no item has that name yet.
  std::uint32_t Intern(std::string_view name);
  /// The name of id; stays valid (and at the same address) until Finish.
  std::string_view Name(std::uint32_t id) const { return names_[id]; }

  /// Adds an item to the transaction being built.
  void Add(std::uint32_t id) { pending_.push_back(id); }
  /// Ends the transaction being built, with the items added since the last end (none is fine).
  void EndTransaction();
  /// Adds a whole transaction (ids in any order, repeats allowed).
  template <typename Ids>
  void AddTransaction(const Ids& ids) {
    pending_.assign(ids.begin(), ids.end());
    EndTransaction();
  }

  Transactions Finish();

 private:
  // A deque keeps each name where it is as more come, so the keys can view them.
  std::deque<std::string> names_;
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  std::vector<std::uint32_t> pending_;
  Transactions transactions_;
};

}  // namespace quorvel::rules
