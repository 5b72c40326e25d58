#include "parallel_tokenizer.h"

#include <vector>

#include "metadata.h"
#include "run_both.h"
#include "tokenizer.h"

namespace quorvel {

namespace {

// Interns the marked tokens of the lines from .. to - 1 of log into pool and writes their ids to
// ids.
void TokenizeLines(const Workspace& ws, const LineBuffer& log, std::size_t from, std::size_t to,
                   TextPool& pool, TextId* ids) {
  std::size_t k = 0;
  ForEachMarkedTokenOfLines(
      log, from, to, ' ', [&](std::string_view token) { ids[k++] = pool.Intern(token); },
      [&] { ws.CheckStop(); });
}

// Interns the texts of part into pool in the order of their ids there; returns each one's id in
// pool.
std::vector<TextId> JoinPool(const Workspace& ws, TextPool& pool, const TextPool& part) {
  std::vector<TextId> id_of(part.Size());
  for (std::size_t id = 0; id < id_of.size(); ++id) {
    if (id % 4096 == 0) ws.CheckStop();
    id_of[id] = pool.Intern(part.View(static_cast<TextId>(id)));
  }
  return id_of;
}

void Renumber(TextId* ids, std::size_t from, std::size_t to, const std::vector<TextId>& id_of) {
  for (std::size_t k = from; k < to; ++k) ids[k] = id_of[ids[k]];
}

}  // namespace

KnownNames TokenizeFindingNames(Workspace& ws, const LineBuffer& log, TextColumn& column) {
  const std::size_t n = log.Count();
  if (!ws.InParallel(log) || n < 2) {
    TokenizeInto(ws, log, column);
    return FindKnownNames(ws, column);
  }
  const std::size_t half = n / 2;
  std::size_t first_count = 0;
  std::size_t second_count = 0;
  RunBoth(
      true, [&] { first_count = MarkedTokenCountOfLines(log, 0, half, ' '); },
      [&] { second_count = MarkedTokenCountOfLines(log, half, n, ' '); });
  column.Reserve(first_count + second_count + 1);
  TextId* first = column.Slots().data();
  TextId* second = first + first_count;
  TextPool& pool = ws.tables.pool;
  TextPool second_pool;
  second_pool.Reserve(2 * (n - half) + (n - half) / 16);
  RunBoth(
      true, [&] { TokenizeLines(ws, log, 0, half, pool, first); },
      [&] { TokenizeLines(ws, log, half, n, second_pool, second); });

  // The second half's texts join the pool after the first half's, in the order they came first
  // there, while the names of the second half are found on its own ids.
  std::vector<TextId> id_of;
  KnownNames names;
  KnownNames second_names;
  RunBoth(
      true,
      [&] {
        id_of = JoinPool(ws, pool, second_pool);
        names = FindKnownNames(ws, pool, first, first_count);
      },
      [&] { second_names = FindKnownNames(ws, second_pool, second, second_count); });
  second_pool.Clear();
  const std::size_t middle = second_count / 2;
  RunBoth(
      true, [&] { Renumber(second, 0, middle, id_of); },
      [&] { Renumber(second, middle, second_count, id_of); });
  // The split's empty token at the end.
  column.Set(first_count + second_count, pool.Intern(std::string_view()));
  names.Merge(second_names);
  return names;
}

}  // namespace quorvel
