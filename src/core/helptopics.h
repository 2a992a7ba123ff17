// The help text's topic index and the step that finds a topic in the text.
// Positions are 1-based character positions, 0 meaning "not found"; a
// selection start counts the characters in front of the selection. The help
// text ends every line with CR LF, and CR and LF count as one character each.
#pragma once

#include <QString>
#include <QStringList>

namespace core {

inline const QString kHeadingOpen = QStringLiteral("【");
inline const QString kHeadingClose = QStringLiteral("】");

// The find-next step: searches `text` for `sought` forwards from position
// cursor + skip + 1, where skip is 1 when the cursor has not moved since the
// last hit (cursor == recorded) and 0 on the first step. Exact comparison.
// Returns the 1-based position of the occurrence, or 0 when there is none or
// the search would start beyond the end of the text.
qsizetype findnext(const QString& text, const QString& sought, qsizetype cursor, qsizetype recorded, bool firststep);

struct Selection {
  qsizetype start = 0;  // characters in front of the selection
  qsizetype length = 0;
  bool operator==(const Selection&) const = default;
};

struct TopicIndex {
  // One entry per "【", in the order of the text: the stretch from the "【" to
  // the first "】" behind it, both marks included; empty when no "】" follows.
  QStringList entries;
  // Where the text box's selection stands after the scan: over the last
  // heading found, or empty at the start when there is none.
  Selection selection;
};

// Scans the whole help text, from its first character, for headings.
TopicIndex scantopics(const QString& text);

struct TopicJump {
  qsizetype position = 0;  // 1-based position of the entry's first occurrence; 0: not in the text
  bool pagedown = false;   // a topic other than the first one: page the view down once
};

// Where choosing `entry` from the topic list leads: its first occurrence
// anywhere in the text, and a page down unless it is the list's first entry.
TopicJump findtopic(const QString& text, const QString& entry, const QString& firstentry);

}  // namespace core
