#include "tokenizer.h"

#include <algorithm>

#include "byte_scan.h"
#include "huge_pages.h"
#include "int_conversion.h"
#include "run_both.h"
#include "token_classes.h"

namespace quorvel {

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find(separator, begin)) != std::string_view::npos;
       begin = end + 1)
    pieces.emplace_back(text.substr(begin, end - begin));
  pieces.emplace_back(text.substr(begin));
  return pieces;
}

std::size_t LineCount(const LineBuffer& source, const KnownLines& known) {
  return std::max(source.Count(), known.ids ? known.first + known.count : 0);
}

TextId LineId(Workspace& ws, const LineBuffer& source, std::size_t i, const KnownLines& known) {
  if (known.ids && i >= known.first && i - known.first < known.count)
    return (*known.ids)[i - known.first];
  return ws.tables.pool.Intern(source.Line(static_cast<std::int64_t>(i)));
}

void SplitInto(Workspace& ws, LineBuffer& target, std::string_view text, char separator) {
  ws.CheckStop();
  target.AssignSplit(text, separator);
}

std::size_t MarkedTokenCount(const LineBuffer& log, char separator) {
  // A marker and the piece after the last separator per line, and one empty token at the end.
  const std::string& text = log.GetText();
  return 2 * log.Count() + CountCharsOf(text.data(), text.size(), separator, separator) + 1;
}

std::size_t MarkedTokenCountOfLines(const LineBuffer& log, std::size_t from, std::size_t to,
                                    char separator) {
  if (from >= to) return 0;
  const std::string_view first = log.Line(static_cast<std::int64_t>(from));
  const std::string_view last = log.Line(static_cast<std::int64_t>(to - 1));
  // The line breaks between the lines hold no separator.
  const char* end = last.data() + last.size();
  return 2 * (to - from) + CountCharsOf(first.data(), static_cast<std::size_t>(end - first.data()),
                                        separator, separator);
}

std::string MarkedSplitText(const Workspace& ws, const LineBuffer& log, char separator) {
  const std::size_t n = log.Count();
  const std::string& text = log.GetText();
  const std::size_t separators = CountCharsOf(text.data(), text.size(), separator, separator);
  std::string split;
  ReserveLarge(split, text.size() + separators +
                          n * (IntToStr(static_cast<std::int64_t>(n)).size() + 5) + 2);
  for (std::size_t r = 0; r < n; ++r) {
    ws.CheckStop();
    split += '&';
    split += IntToStr(static_cast<std::int64_t>(r));
    split += "\r\n";
    const std::string_view line = log.Line(static_cast<std::int64_t>(r));
    std::size_t begin = 0;
    ForEachCharOf(line.data(), 0, line.size(), separator, separator, [&](std::size_t i) {
      split.append(line.substr(begin, i - begin));
      split += "\r\n";
      begin = i + 1;
    });
    split.append(line.substr(begin));
    split += "\r\n";
  }
  split += "\r\n";
  return split;
}

void MarkRules(const Workspace& ws, const LineBuffer& source, LineBuffer& target) {
  const std::size_t n = source.Count();
  target.Reserve(source.GetText().size() + n * (IntToStr(static_cast<std::int64_t>(n)).size() + 4),
                 n);
  std::string marked;
  for (std::size_t r = 0; r < n; ++r) {
    ws.CheckStop();
    marked.clear();
    marked.push_back('&');
    marked += IntToStr(static_cast<std::int64_t>(r));
    marked += ' ';
    marked += source.Line(static_cast<std::int64_t>(r));
    target.Add(marked);
  }
}

std::int32_t RuleNumberOf(std::string_view marker) {
  return StrToInt(marker.substr(1));
}

namespace {

// The known names of n token lines, line i having the id id_at(i). Names are taken from the
// segments (a rule marker and the tokens up to the next one) that hold a rule arrow.
template <typename IdAt>
KnownNames FindNames(const Workspace& ws, const TextPool& pool, std::size_t n, IdAt&& id_at) {
  const auto token = [&](std::size_t p) { return pool.View(id_at(p)); };
  KnownNames names;
  // By id: the name of this anchor is known already, which spares hashing it at every
  // occurrence.
  std::vector<bool> named(pool.Size());
  const auto is_named = [&](TextId id) { return id < named.size() && named[id]; };
  struct Candidate {
    std::size_t first, anchor;
  };
  std::vector<Candidate> segment;  // names of the current segment, known once it holds an arrow
  bool arrow = false;
  std::string joined;
  const auto end_segment = [&] {
    if (arrow) {
      for (const Candidate& c : segment) {
        const TextId anchor = id_at(c.anchor);
        if (c.first != c.anchor) {
          JoinedName(c.first, c.anchor, token, joined);
          names.Add(joined);
        } else if (!is_named(anchor)) {
          names.Add(AnchorName(pool.View(anchor)));
          if (anchor >= named.size()) named.resize(pool.Size());
          named[anchor] = true;
        }
      }
    }
    segment.clear();
    arrow = false;
  };
  KnownNameFinder finder;
  for (std::size_t i = 0; i < n; ++i) {
    ws.CheckStop();
    const TextId id = id_at(i);
    const std::uint8_t bits = pool.Bits(id);
    if (bits & token_bits::kRuleMarker) end_segment();
    if (bits & token_bits::kRuleArrow) arrow = true;
    finder.Add(i, PieceKindOfBits(bits, id == TextPool::kEmptyText, true),
               [&](std::size_t first, std::size_t anchor) {
                 if (first != anchor || !is_named(id)) segment.push_back({first, anchor});
               });
  }
  end_segment();
  return names;
}

}  // namespace

KnownNames FindKnownNames(Workspace& ws, const LineBuffer& source, const KnownLines& known) {
  return FindNames(ws, ws.tables.pool, LineCount(source, known),
                   [&](std::size_t i) { return LineId(ws, source, i, known); });
}

KnownNames FindKnownNames(Workspace& ws, const TextColumn& tokens) {
  return FindNames(ws, ws.tables.pool, tokens.ListLength(),
                   [&](std::size_t i) { return tokens[i]; });
}

KnownNames FindKnownNames(const Workspace& ws, const TextPool& pool, const TextId* ids,
                          std::size_t n) {
  return FindNames(ws, pool, n, [&](std::size_t i) { return ids[i]; });
}

namespace {

/// Writes one side's list. The entries of a rule stay here until its segment (the marker and
/// the tokens up to the next one) ends: a segment without a rule arrow keeps only its marker.
/// Tokens before the first marker belong to no rule and go to the list at once.
class SideListWriter {
 public:
  explicit SideListWriter(TextColumn& list) : list_(list) {}

  void Put(TextId id) {
    if (in_rule_)
      segment_.push_back(id);
    else
      list_.Set(k_++, id);
  }
  void StartRule(TextId marker) {
    EndSegment();
    list_.Set(k_++, marker);
    in_rule_ = true;
  }
  void SawArrow() { arrow_ = true; }
  void EndSegment() {
    if (arrow_)
      for (const TextId id : segment_) list_.Set(k_++, id);
    segment_.clear();
    arrow_ = false;
  }

 private:
  TextColumn& list_;
  std::size_t k_ = 0;
  std::vector<TextId> segment_;
  bool in_rule_ = false;
  bool arrow_ = false;
};

/// Whether the side takes the token of bits. Premise side: on from a rule marker to the arrow.
/// Consequence side: on from the arrow to the next rule marker (or the first metric token).
bool SideTakes(std::uint8_t bits, bool premise, bool on) {
  if (bits & token_bits::kArrow) return !premise;
  if (bits & token_bits::kRuleMarker) return premise;
  return on;
}

}  // namespace

namespace {

/// The texts a side selection reads and adds. Alone, a selection interns what it adds into the
/// pool. Beside the other side's selection, which reads the pool at the same time, the texts
/// that the pool lacks wait in a pool of their own, under pending ids, until both are done.
class SideTexts {
 public:
  SideTexts(TextPool& pool, TextPool* pending) : pool_(pool), pending_(pending) {}

  /// Pending ids begin here; the pool never holds as many texts.
  static constexpr TextId kPendingBase = 0x80000000u;
  static bool IsPending(TextId id) { return id >= kPendingBase && id != kFreeSlot; }

  TextId Intern(std::string_view text) {
    if (!pending_) return pool_.Intern(text);
    const TextId id = pool_.Find(text);
    return id != kFreeSlot ? id : kPendingBase + pending_->Intern(text);
  }
  std::string_view View(TextId id) const {
    return IsPending(id) ? pending_->View(id - kPendingBase) : pool_.View(id);
  }
  std::uint8_t Bits(TextId id) const {
    return IsPending(id) ? pending_->Bits(id - kPendingBase) : pool_.Bits(id);
  }
  /// The id of line i of source, as LineId.
  TextId LineId(const LineBuffer& source, std::size_t i, const KnownLines& known) {
    if (known.ids && i >= known.first && i - known.first < known.count)
      return (*known.ids)[i - known.first];
    return Intern(source.Line(static_cast<std::int64_t>(i)));
  }

 private:
  TextPool& pool_;
  TextPool* pending_;
};

void SelectSideWith(const Workspace& ws, const LineBuffer& source, Side side,
                    const KnownLines& known, const KnownNames& names, TextColumn& list,
                    SideTexts& texts) {
  const bool premise = side == Side::Premise;
  SideListWriter writer(list);
  const auto token = [&](std::size_t p) { return texts.View(texts.LineId(source, p, known)); };
  // Items are stored as the grouper completes them; a name of several tokens is interned whole.
  ItemGrouper grouper;
  const auto store_item = [&](std::size_t first, std::size_t last) {
    writer.Put(first == last ? texts.LineId(source, first, known)
                             : texts.Intern(ItemName(first, last, token)));
  };
  std::string joined;
  const auto is_known = [&](std::size_t first, std::size_t anchor) {
    JoinedName(first, anchor, token, joined);
    return names.Contains(joined);
  };
  bool on = premise;
  const std::size_t n = LineCount(source, known);
  for (std::size_t i = 0; i < n; ++i) {
    ws.CheckStop();
    const TextId id = texts.LineId(source, i, known);
    const std::uint8_t bits = texts.Bits(id);
    on = SideTakes(bits, premise, on);
    const PieceKind kind = PieceKindOfBits(bits, id == TextPool::kEmptyText, on);
    // A measure joins no item. It is kept as a side-list entry of its own when the side takes it:
    // the consequence side when it begins like the items of the plain format (conf:(0.9) does,
    // <conf:(0.9)> does not), ending the consequence items; the premise side as any item token.
    const bool measure = on && (bits & token_bits::kMetric);
    const bool measure_kept =
        measure && (bits & (premise ? token_bits::kItem : token_bits::kItemCharFirst));
    if (measure && !premise) on = false;
    grouper.Add(i, kind, store_item, is_known);
    if (measure_kept) writer.Put(id);
    if (bits & token_bits::kRuleMarker) writer.StartRule(id);
    if (bits & token_bits::kRuleArrow) writer.SawArrow();
  }
  grouper.Finish(store_item);
  writer.EndSegment();
}

// Interns the texts a selection left pending, in the order it met them, and puts their ids
// into its list.
void ResolvePending(const Workspace& ws, TextPool& pool, const TextPool& pending,
                    TextColumn& list) {
  if (pending.Size() <= 1) return;  // the empty text, which the pool always holds
  std::vector<TextId> id_of(pending.Size());
  for (std::size_t id = 0; id < id_of.size(); ++id)
    id_of[id] = pool.Intern(pending.View(static_cast<TextId>(id)));
  ws.CheckStop();
  const std::size_t length = list.ListLength();
  std::vector<TextId>& slots = list.Slots();
  for (std::size_t s = 0; s < length; ++s)
    if (SideTexts::IsPending(slots[s])) slots[s] = id_of[slots[s] - SideTexts::kPendingBase];
}

}  // namespace

void SelectSide(Workspace& ws, const LineBuffer& source, Side side, const KnownLines& known,
                const KnownNames* names) {
  KnownNames own_names;
  if (!names) {
    own_names = FindKnownNames(ws, source, known);
    names = &own_names;
  }
  SideTexts texts(ws.tables.pool, nullptr);
  SelectSideWith(ws, source, side, known, *names,
                 side == Side::Premise ? ws.tables.prem_list : ws.tables.cons_list, texts);
}

void SelectBothSides(Workspace& ws, const SideSource& premises, const SideSource& consequences,
                     const KnownNames& names, bool at_once) {
  WorkTables& t = ws.tables;
  if (!at_once) {
    SelectSide(ws, premises.source, Side::Premise, premises.known, &names);
    SelectSide(ws, consequences.source, Side::Consequence, consequences.known, &names);
    return;
  }
  // Neither selection changes the pool while both run: the premise side's new texts join it
  // first, then the consequence side's, as one selection after the other adds them.
  TextPool premise_pending;
  TextPool consequence_pending;
  SideTexts premise_texts(t.pool, &premise_pending);
  SideTexts consequence_texts(t.pool, &consequence_pending);
  RunBoth(
      true,
      [&] {
        SelectSideWith(ws, premises.source, Side::Premise, premises.known, names, t.prem_list,
                       premise_texts);
      },
      [&] {
        SelectSideWith(ws, consequences.source, Side::Consequence, consequences.known, names,
                       t.cons_list, consequence_texts);
      });
  ResolvePending(ws, t.pool, premise_pending, t.prem_list);
  ResolvePending(ws, t.pool, consequence_pending, t.cons_list);
}

}  // namespace quorvel
