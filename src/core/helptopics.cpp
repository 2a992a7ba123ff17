#include "core/helptopics.h"

namespace core {

qsizetype findnext(const QString& text, const QString& sought, qsizetype cursor, qsizetype recorded, bool firststep) {
  // Standing on the previous hit, the search starts one character behind it,
  // so that the same "【" is not found twice.
  const qsizetype skip = (!firststep && cursor == recorded) ? 1 : 0;
  const qsizetype from = cursor + skip + 1;
  if (from > text.size()) return 0;
  const qsizetype found = text.indexOf(sought, from - 1);
  return found < 0 ? 0 : found + 1;
}

TopicIndex scantopics(const QString& text) {
  TopicIndex index;
  qsizetype cursor = 0;
  qsizetype recorded = 0;
  bool firststep = true;
  while (recorded < text.size()) {
    const qsizetype p = findnext(text, kHeadingOpen, cursor, recorded, firststep);
    if (p == 0) break;
    // The selection starts empty in front of the "【" and grows to its "】";
    // without a "】" it stays empty and so does the entry.
    Selection selection{p - 1, 0};
    const qsizetype close = text.indexOf(kHeadingClose, p - 1) + 1;
    if (close != 0) selection.length = close - p + 1;
    index.entries << text.mid(selection.start, selection.length);
    index.selection = selection;
    cursor = selection.start;
    recorded = cursor;
    firststep = false;
  }
  return index;
}

TopicJump findtopic(const QString& text, const QString& entry, const QString& firstentry) {
  return TopicJump{findnext(text, entry, 0, 0, true), entry != firstentry};
}

}  // namespace core
