/*
 * Gathers item names and transactions into one flat Transactions: each name gets the next free id,
 * and each ended transaction appends its sorted ids and one offset.
 */
#include "transactions_builder.h"

#include <algorithm>
#include <limits>

#include "data_readers.h"

namespace quorvel::rules {

std::uint32_t TransactionsBuilder::Intern(std::string_view name) {
  const auto found = ids_.find(name);
  if (found != ids_.end()) return found->second;
  if (names_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw DataFormatError("the data names more items than Quorvel can hold");
  }
  const auto id = static_cast<std::uint32_t>(names_.size());
  names_.emplace_back(name);
  // The key views the deque's string, not the caller's bytes, which may go after the call.
  ids_.emplace(names_.back(), id);
  return id;
}

void TransactionsBuilder::EndTransaction() {
  std::sort(pending_.begin(), pending_.end());
  pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
  std::vector<std::uint32_t>& items = transactions_.items;
  // Checked before the append, since offsets are 32-bit positions in items.
  if (items.size() + pending_.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw DataFormatError("the data holds more items in all than Quorvel can hold");
  }
  items.insert(items.end(), pending_.begin(), pending_.end());
  transactions_.offsets.push_back(static_cast<std::uint32_t>(items.size()));
  pending_.clear();
}

Transactions TransactionsBuilder::Finish() {
  // The keys view names_, so they go before the strings move out.
  ids_.clear();
  transactions_.item_names.reserve(names_.size());
  for (std::string& name : names_) transactions_.item_names.push_back(std::move(name));
  names_.clear();
  Transactions done = std::move(transactions_);
  // Restores offsets' leading 0 for the next build.
  transactions_ = Transactions{};
  return done;
}

}  // namespace quorvel::rules
