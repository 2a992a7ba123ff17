/*
 * Checks the path-text functions of core by pushing rows of input and expected result through one
 * function per test. Where a function depends on the separator, each row carries its own, so
 * backslash and slash paths are both covered on one machine. The paths are only compared as text;
 * no file is created or opened. The table comparisons are EXPECTs with the input streamed in, so a
 * failing row names itself and the rows after it still run.
 */
#include "core/pathrules.h"

#include <gtest/gtest.h>

namespace {

using core::addbslash;
using core::dirpart;
using core::lowertext;
using core::lzhname;
using core::withoutextension;

// One row for functions that turn a text into another text. The lowertext rows set the separator
// to 0, since that call is not given one.
struct Case {
  const char16_t* input;
  const char16_t* expected;
  char16_t separator;
};

// Reads up to the terminating null, so a row's text cannot hold U+0000 itself. An empty and a null
// QString compare equal, so rows expecting u"" accept either.
QString q(const char16_t* text) { return QString::fromUtf16(text); }

// The separator stays in the result: "C:\Memo.lzh" gives "C:\", and a path that already ends in
// one comes back whole. Without a separator the result is empty, not ".".
TEST(PathRules, DirpartKeepsEverythingUpToTheLastSeparator) {
  const Case cases[] = {
      {u"C:\\Data\\Memo.LZH", u"C:\\Data\\", u'\\'},
      {u"C:\\Memo.lzh", u"C:\\", u'\\'},
      {u"Memo.lzh", u"", u'\\'},
      {u"C:\\Data\\", u"C:\\Data\\", u'\\'},
      {u"C:/Data/Memo.lzh", u"", u'\\'},  // the other character is an ordinary one
      {u"C:\\100%\\a", u"C:\\100%\\", u'\\'},
      {u"/home/u/Data/Memo.LZH", u"/home/u/Data/", u'/'},
      {u"/a.lzh", u"/", u'/'},
      {u"a\\b.lzh", u"", u'/'},
      {u"", u"", u'/'},
  };
  for (const Case& c : cases) EXPECT_EQ(dirpart(q(c.input), c.separator), q(c.expected)) << q(c.input).toStdString();
}

// Only the last character decides. A doubled separator is left as it is, a final space counts as
// an ordinary character, and "D:/Out/" still gets a backslash when that is the separator. Empty
// input gives the separator alone.
TEST(PathRules, AddbslashAppendsOneSeparatorOnlyWhenMissing) {
  const Case cases[] = {
      {u"D:\\Out", u"D:\\Out\\", u'\\'},
      {u"D:\\Out\\", u"D:\\Out\\", u'\\'},
      {u"", u"\\", u'\\'},
      {u"D:/Out/", u"D:/Out/\\", u'\\'},
      {u"D:\\Out\\\\", u"D:\\Out\\\\", u'\\'},
      {u"/home/u/out", u"/home/u/out/", u'/'},
      {u"/home/u/out/", u"/home/u/out/", u'/'},
      {u"/home/u/out ", u"/home/u/out /", u'/'},
      {u"", u"/", u'/'},
  };
  for (const Case& c : cases) EXPECT_EQ(addbslash(q(c.input), c.separator), q(c.expected)) << q(c.input).toStdString();
}

// Only the last extension goes, so "a.tar.gz" becomes "a.tar.lzh". A dot in a folder name does not
// count, nor does one that begins the name: ".bashrc" has no extension and becomes ".bashrc.lzh".
// Empty input gives ".lzh".
TEST(PathRules, LzhnameReplacesTheExtensionOfTheLastComponent) {
  // The case stays as given: on this file system another case names another file.
  const Case cases[] = {
      {u"C:\\Data\\Memo.TXT", u"C:\\Data\\Memo.lzh", u'\\'},
      {u"C:\\Data\\Arc.LZH", u"C:\\Data\\Arc.lzh", u'\\'},
      {u"C:\\Data\\Photo.jpeg", u"C:\\Data\\Photo.lzh", u'\\'},
      {u"C:\\Data\\main.c", u"C:\\Data\\main.lzh", u'\\'},
      {u"C:\\Data\\README", u"C:\\Data\\README.lzh", u'\\'},
      {u"C:\\My.Dir\\README", u"C:\\My.Dir\\README.lzh", u'\\'},
      {u"abc", u"abc.lzh", u'\\'},
      {u"/home/u/Memo.TXT", u"/home/u/Memo.lzh", u'/'},
      {u"/home/u/README", u"/home/u/README.lzh", u'/'},
      {u"/home/u/.config/Notes", u"/home/u/.config/Notes.lzh", u'/'},
      {u"/home/u/.bashrc", u"/home/u/.bashrc.lzh", u'/'},
      {u"/home/u/a.tar.gz", u"/home/u/a.tar.lzh", u'/'},
      {u"/Home/U/ＭＥＭＯ.TXT", u"/Home/U/ＭＥＭＯ.lzh", u'/'},
      {u"a", u"a.lzh", u'/'},
      {u"", u".lzh", u'/'},
  };
  for (const Case& c : cases) EXPECT_EQ(lzhname(q(c.input), c.separator), q(c.expected)) << q(c.input).toStdString();
}

// Several paths joined by a space are one text here: in "/a.txt /b.txt" the last component is
// "b.txt", so the first path keeps its extension. After a final separator the last component is
// empty, which leaves "v1.2/" whole.
TEST(PathRules, WithoutextensionCutsOnlyTheLastComponentsExtension) {
  const Case cases[] = {
      {u"C:\\Work\\Report.txt", u"C:\\Work\\Report", u'\\'},
      {u"C:\\My.Dir\\a.txt", u"C:\\My.Dir\\a", u'\\'},
      {u"C:\\Work\\Data", u"C:\\Work\\Data", u'\\'},
      {u".hidden", u".hidden", u'\\'},
      {u"/home/u/My.Dir/a.txt", u"/home/u/My.Dir/a", u'/'},
      {u"/home/u/Report.txt", u"/home/u/Report", u'/'},
      {u"/home/u/Data", u"/home/u/Data", u'/'},
      {u"/home/u/.bashrc", u"/home/u/.bashrc", u'/'},
      {u"/home/u/v1.2/", u"/home/u/v1.2/", u'/'},
      {u"/a.txt /b.txt", u"/a.txt /b", u'/'},
      {u"", u"", u'/'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(withoutextension(q(c.input), c.separator), q(c.expected)) << q(c.input).toStdString();
}

// A leading dot is not the first dot meant here: ".config.d.bak" is cut at the dot after "config",
// and ".profile" stays whole.
TEST(PathRules, WithoutextensionsCutsTheLastComponentAtItsFirstDot) {
  const Case cases[] = {
      {u"/home/u/data.tar.gz", u"/home/u/data", u'/'},
      {u"/home/u/Report.TXT", u"/home/u/Report", u'/'},
      {u"/home/u/v1.2/notes", u"/home/u/v1.2/notes", u'/'},
      {u"/home/u/.profile", u"/home/u/.profile", u'/'},
      {u"/home/u/.config.d.bak", u"/home/u/.config", u'/'},
      {u"C:\\My.Dir\\a.b.c", u"C:\\My.Dir\\a", u'\\'},
      {u"a.b", u"a", u'/'},
      {u"", u"", u'/'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::withoutextensions(q(c.input), c.separator), q(c.expected)) << q(c.input).toStdString();
}

// A plain relative name stays relative ("dir//" gives "dir"), but one with "." or ".." is resolved
// against the current folder, so "a/b/.." from /home/u gives "/home/u/a". Going up from the root
// stays at the root, and a root keeps its separator: ".." from "C:\Work" gives "C:\".
TEST(PathRules, NamedpathDropsFinalSeparatorsAndResolvesDotAndDotDot) {
  struct Named {
    const char16_t* input;
    // The folder that "." and ".." start from. It is passed in, so the results do not depend on
    // where the tests are run.
    const char16_t* current;
    const char16_t* expected;
    char16_t separator;
  };
  const Named cases[] = {
      {u"資料フォルダ/", u"/home/u", u"資料フォルダ", u'/'},
      {u"dir//", u"/home/u", u"dir", u'/'},
      {u"/home/u/a.txt", u"/x", u"/home/u/a.txt", u'/'},
      {u".", u"/home/u/作業", u"/home/u/作業", u'/'},
      {u"./", u"/home/u/作業", u"/home/u/作業", u'/'},
      {u"..", u"/home/u/作業", u"/home/u", u'/'},
      {u"../..", u"/home/u/作業", u"/home", u'/'},
      {u"a/b/..", u"/home/u", u"/home/u/a", u'/'},
      {u"/srv/./data/.", u"/home/u", u"/srv/data", u'/'},
      {u"/..", u"/home/u", u"/", u'/'},
      {u"/", u"/home/u", u"/", u'/'},
      {u"..", u"/", u"/", u'/'},
      {u"C:\\Work\\Data\\", u"C:\\", u"C:\\Work\\Data", u'\\'},
      {u".", u"C:\\Work", u"C:\\Work", u'\\'},
      {u"..", u"C:\\Work", u"C:\\", u'\\'},
  };
  for (const Named& c : cases)
    EXPECT_EQ(core::namedPath(q(c.input), q(c.current), c.separator), q(c.expected)) << q(c.input).toStdString();
}

// The name passed here has no separator argument. A dot in a folder name or at the start of the
// last component is no extension.
TEST(PathRules, HasextensionIsTheLibrarysTestForAddingLzh) {
  struct Answer {
    const char16_t* input;
    bool expected;
  };
  const Answer cases[] = {
      {u"/home/u/backup", false},   {u"/home/u/backup.2024", true},
      {u"/home/u/v1.2/arc", false}, {u"/home/u/.arc", false},
      {u"arc.lzh", true},           {u"", false},
  };
  for (const Answer& c : cases) EXPECT_EQ(core::hasextension(q(c.input)), c.expected) << q(c.input).toStdString();
}

// Full-width Latin, Greek and Cyrillic letters are lowered too, while kanji and half-width
// katakana have no case and pass through. Since the length is kept, a position found in the
// lowered text also fits the original.
TEST(PathRules, LowertextMapsEachCharacterToExactlyOne) {
  const Case cases[] = {
      {u"C:\\DATA\\MEMO.TXT", u"c:\\data\\memo.txt", 0}, {u"already lower", u"already lower", 0}, {u"", u"", 0},
      {u"ＡＢＣ ΑΒΓ АБВ Ä", u"ａｂｃ αβγ абв ä", 0},     {u"圧縮ﾌｧｲﾙ.LZH", u"圧縮ﾌｧｲﾙ.lzh", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(lowertext(q(c.input)), q(c.expected)) << q(c.input).toStdString();
  // Full Unicode case mapping turns U+0130 into two characters; here it stays one.
  EXPECT_EQ(lowertext(q(u"\u0130X")).size(), 2);
}

}  // namespace
