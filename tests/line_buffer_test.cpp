/*
 * Checks how LineBuffer turns text into lines and back, with "\r\n" as the break between lines.
 * Cases fill a buffer through SetText, AdoptText, Add or AssignSplit and compare its raw text, its
 * lines or both. The raw text matters because "a" and "a\r\n" read as the same single line, yet
 * the next Add treats them differently. Several cases run two routes side by side that must end in
 * equal buffers.
 */
#include "line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace quorvel {
namespace {

using test_support::Strings;

TEST(LineBuffer, CountsPiecesButNotAnEmptyLastOne) {
  LineBuffer b;
  EXPECT_EQ(b.Count(), 0u);
  b.SetText("a\r\nb");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{"a", "b"}));
  b.SetText("a\r\nb\r\n");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{"a", "b"}));
  // A lone break is one empty line, unlike the empty buffer above, which has none.
  b.SetText("\r\n");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{""}));
}

TEST(LineBuffer, SetTextNormalisesEveryLineBreak) {
  LineBuffer b;
  // "\n\r" is two breaks, not a reversed pair, so an empty line appears between d and e.
  b.SetText("a\nb\rc\r\nd\n\re");
  EXPECT_EQ(b.GetText(), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{"a", "b", "c", "d", "", "e"}));
}

// AdoptText converts the lone breaks in place, with room to spare or without.
TEST(LineBuffer, AdoptTextEqualsSetText) {
  const std::string texts[] = {"",
                               "a\nb\n",
                               "a\rb\r\nc",
                               "\n\n\r\r\n\n\r",
                               "\r\nonly pairs\r\n",
                               "x\n\ry\r\n\nz\r",
                               std::string(40, 'q') + "\n" + std::string(3, 'w') + "\r\n\r"};
  for (const std::string& text : texts) {
    LineBuffer set, adopted, tight;
    set.SetText(text);
    std::string roomy = text;
    // A text made up of lone breaks doubles in size, so twice the length is room enough for the
    // conversion.
    roomy.reserve(text.size() * 2 + 16);
    adopted.AdoptText(std::move(roomy));
    tight.AdoptText(std::string(text));
    for (const LineBuffer* b : {&adopted, &tight}) {
      EXPECT_EQ(b->GetText(), set.GetText()) << text;
      EXPECT_EQ(test_support::LinesOf(*b), test_support::LinesOf(set)) << text;
      // The index just past the last line must read as empty, which would show leftovers of the
      // conversion.
      EXPECT_EQ(b->Line(static_cast<std::int64_t>(set.Count())), "") << text;
    }
  }
}

TEST(LineBuffer, AddAppendsAfterOrBeforeTheBreak) {
  LineBuffer b;
  b.Add("x");
  EXPECT_EQ(b.GetText(), "x\r\n");
  b.Add("y\r\nz");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{"x", "y", "z"}));
  // The buffer is closed here, so Add puts its own break after the one in the text, and that makes
  // the empty last line.
  b.Add("w\r\n");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{"x", "y", "z", "w", ""}));
  EXPECT_EQ(b.GetText(), "x\r\ny\r\nz\r\nw\r\n\r\n");

  LineBuffer open;
  open.SetText("a\r\nb");
  // With b still open, the break goes before c and none follows, so the last line stays open.
  open.Add("c");
  EXPECT_EQ(open.GetText(), "a\r\nb\r\nc");
  EXPECT_EQ(test_support::LinesOf(open), (Strings{"a", "b", "c"}));
}

TEST(LineBuffer, AddOfTheEmptyStringOnAnOpenLineOnlyClosesIt) {
  LineBuffer b;
  b.SetText("a");
  b.Add("");
  EXPECT_EQ(b.Count(), 1u);
  b.Add("c");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{"a", "c"}));

  LineBuffer closed;
  closed.Add("");
  EXPECT_EQ(test_support::LinesOf(closed), (Strings{""}));
}

// Cut back to where it ended, a buffer reads as it did then, and takes further lines alike.
TEST(LineBuffer, CutBackToTakesBackWhatWasAppended) {
  for (const char* start : {"", "a", "a\r\n", "a\r\nb"}) {
    for (const char* added : {"x", "", "y\r\nz", "w\r\n"}) {
      SCOPED_TRACE(std::string(start) + "|" + added);
      LineBuffer before;
      before.SetText(start);
      LineBuffer cut = before;
      const std::uint64_t generation = cut.Generation();
      cut.Add(added);
      cut.Add("v");
      // The cut must also remove a break that Add put in front: from "a", adding x gives "a\r\nx",
      // and the cut leaves "a".
      cut.CutBackTo(before.GetText().size());
      EXPECT_NE(cut.Generation(), generation);
      EXPECT_EQ(cut.GetText(), before.GetText());
      EXPECT_EQ(test_support::LinesOf(cut), test_support::LinesOf(before));
      // Equal text is not enough: the next Add must also find the last line open or closed as it
      // was before.
      before.Add("next");
      cut.Add("next");
      EXPECT_EQ(test_support::LinesOf(cut), test_support::LinesOf(before));
    }
  }
}

TEST(LineBuffer, GetReturnsWholeLinesAndEmptyOutsideThem) {
  LineBuffer b;
  const std::string long_line(5000, 'x');
  b.Add(long_line);
  EXPECT_EQ(b.Get(0), long_line);
  EXPECT_EQ(b.Get(1), "");
  EXPECT_EQ(b.Get(7), "");
  EXPECT_EQ(b.Get(-1), "");
}

TEST(LineBuffer, LoneBreaksInsideAddedTextStayInTheirLine) {
  LineBuffer b;
  b.Add("a\rb");
  b.Add("\nc");
  EXPECT_EQ(test_support::LinesOf(b), (Strings{"a\rb", "\nc"}));
}

TEST(LineBuffer, AssignSplitEqualsAssignOfTheSplitPieces) {
  // The texts cover no piece text at all, separators at either end and doubled, a piece holding a
  // break, and a piece ending in "\r" just before the break that joins it to the next.
  for (const char* text : {"", "a", ".a", "a.", "a..b", "x.y\r\nz.", "p\r.q"}) {
    LineBuffer fused;
    fused.AssignSplit(text, '.');
    LineBuffer plain;
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : std::string(text)) {
      if (c == '.') {
        pieces.push_back(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    // The last piece is pushed even when empty, so n separators give n + 1 pieces and "" gives
    // one.
    pieces.push_back(piece);
    plain.Assign(pieces);
    EXPECT_EQ(fused.GetText(), plain.GetText()) << text;
    EXPECT_EQ(test_support::LinesOf(fused), test_support::LinesOf(plain)) << text;
  }
}

TEST(LineBuffer, GenerationChangesOnlyWhenTheTextIsReplaced) {
  LineBuffer b;
  const auto start = b.Generation();
  b.Add("a");
  EXPECT_EQ(b.Generation(), start);
  b.Clear();
  EXPECT_NE(b.Generation(), start);
}

}  // namespace
}  // namespace quorvel
