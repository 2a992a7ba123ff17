/*
 * Checks three searches over plain help text: listing the headings between 【 and 】, finding the
 * next hit of a sought text, and finding where a chosen heading stands. scantopics gives positions
 * counted from 0, while findnext and findtopic count from 1 and use 0 for "not found", so the
 * results cannot be mixed without a shift.
 */
#include "core/helptopics.h"

#include <gtest/gtest.h>

namespace {

using core::findnext;
using core::findtopic;
using core::scantopics;
using core::Selection;

// Takes UTF-16 so that each character in these tables is one QString position, which the expected
// offsets rely on.
QString q(const char16_t* text) { return QString::fromUtf16(text); }

struct ScanCase {
  const char* name;
  QString text;
  QStringList entries;
  Selection selection;  // over the last heading found
};

TEST(HelpTopics, ScanListsEveryHeadingAndEndsOnTheLast) {
  const QString far(40000, u'x');
  // Each open mark runs to the next close mark, and the scan goes on just behind the open mark, so
  // nested ones share their end. With no close mark left, the entry is empty and the selection has
  // length 0 at the open mark: {5, 0} for the second heading of "【A】\r\n【B".
  const ScanCase cases[] = {
      {"heading at the first character", q(u"【始め】\r\n本文\r\n"), {q(u"【始め】")}, {0, 4}},
      {"two headings on one line", q(u"x【A】【B】\r\n"), {q(u"【A】"), q(u"【B】")}, {4, 3}},
      {"heading inside a paragraph",
       q(u"本文は【参照】にある。\r\n【次】\r\n"),
       {q(u"【参照】"), q(u"【次】")},
       {13, 3}},
      {"no closing mark after the last one", q(u"【A】\r\n【B\r\n"), {q(u"【A】"), QString()}, {5, 0}},
      {"each open mark behind the last close mark", q(u"【A】【B【C\r\n"), {q(u"【A】"), QString(), QString()}, {5, 0}},
      {"nested open marks end at the same close mark", q(u"【A【B】\r\n"), {q(u"【A【B】"), q(u"【B】")}, {2, 3}},
      {"a heading spanning a line end keeps its CR LF", q(u"【上\r\n下】\r\n"), {q(u"【上\r\n下】")}, {0, 6}},
      {"line feeds alone stay inside the text", q(u"a\n【B】\nc\r\n"), {q(u"【B】")}, {2, 3}},
      {"the same heading twice gives two entries", q(u"【A】\r\n【A】\r\n"), {q(u"【A】"), q(u"【A】")}, {5, 3}},
      {"an open mark as the last character", q(u"本文【"), {QString()}, {2, 0}},
      {"empty text", QString(), {}, {0, 0}},
      {"text without headings", q(u"本文だけ\r\n"), {}, {0, 0}},
      {"heading far behind position 32767", far + q(u"【遠い】\r\n"), {q(u"【遠い】")}, {40000, 4}},
      {"closing mark far behind position 32767", q(u"【") + far + q(u"】"), {q(u"【") + far + q(u"】")}, {0, 40002}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const core::TopicIndex index = scantopics(c.text);
    EXPECT_EQ(index.entries, c.entries);
    EXPECT_EQ(index.selection.start, c.selection.start);
    EXPECT_EQ(index.selection.length, c.selection.length);
  }
}

TEST(HelpTopics, FindNextSkipsThePreviousHitOnlyWhenTheCursorStayedThere) {
  struct Case {
    const char16_t* text;
    const char16_t* sought;
    // Both count from 0, unlike the expected result. With cursor and recorded hit both on 1, the
    // "b" there is passed over and the second one is found, at position 5.
    qsizetype cursor, recorded;
    bool firststep;
    qsizetype expected;
  };
  const Case cases[] = {
      {u"abcabc", u"b", 0, 0, true, 2},   // first step: from position 1
      {u"abcabc", u"b", 1, 0, false, 2},  // cursor moved: from position 2
      {u"abcabc", u"b", 1, 1, false, 5},  // cursor on the last hit: from position 3
      {u"abcabc", u"b", 1, 1, true, 2},   // the first step never skips
      {u"abcabc", u"b", 5, 5, false, 0},  // would start beyond the end
      {u"abc", u"c", 2, 0, false, 3},     // found at the last character
      {u"abc", u"", 0, 0, true, 1},       // the empty text is found where the search starts
      {u"", u"", 0, 0, true, 0},         {u"aBc", u"b", 0, 0, true, 0},  // case counts
      {u"ＡＢ", u"B", 0, 0, true, 0},                                    // full-width is not half-width
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findnext(q(c.text), q(c.sought), c.cursor, c.recorded, c.firststep), c.expected)
        << q(c.text).toStdString() << " / " << q(c.sought).toStdString() << " cursor " << c.cursor;
  }
}

TEST(HelpTopics, FindTopicGoesToTheFirstOccurrenceAndPagesForAllButTheFirstEntry) {
  const QString text = q(u"本文で【B】を参照。\r\n【A】\r\n【B】\r\n");
  const QString first = q(u"【A】");
  struct Case {
    const char* name;
    QString entry;
    QString firstentry;
    qsizetype position;
    bool pagedown;
  };
  // The first line is 10 characters and a CR LF, so 【A】 stands at 13. 【B】 is found at 4, in the
  // running text, although a heading of that name follows later. The page flag depends on whether
  // the entry equals the first one, not on whether it was found.
  const Case cases[] = {
      {"the first entry", first, first, 13, false},
      {"a later entry found earlier in a paragraph", q(u"【B】"), first, 4, true},
      {"an entry not in the text", q(u"【無い】"), first, 0, true},
      {"an empty entry", QString(), first, 1, true},
      {"an empty entry that is also the first", QString(), QString(), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::TopicJump jump = findtopic(text, c.entry, c.firstentry);
    EXPECT_EQ(jump.position, c.position);
    EXPECT_EQ(jump.pagedown, c.pagedown);
  }
}

}  // namespace
