/*
 * Pins down how CString formats, extracts, searches, compares, joins, edits, tokenizes and exposes
 * its buffer. The tests share no state; each builds its own strings. Within a test the editing
 * calls work in place on one string, so an expected value often depends on the calls before it,
 * and the counts or lengths they return are checked along with the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "afx/afx.h"

TEST(CString, FormatHasPrintfSemanticsAndTakesStringObjects) {
  CString name("map");
  std::string ext(".vkm");
  CString s;
  // String objects go straight to %s. With %5.2f the number 3.14159 becomes 3.14 padded to five
  // characters, hence the two spaces in the result.
  s.Format("%s%s %5.2f|%-4d|%04X|%c|%%", name, ext, 3.14159, 7, 0xBEEF, 'z');
  EXPECT_EQ(s, "map.vkm  3.14|7   |BEEF|z|%");
  s.AppendFormat("+%d", 12);
  EXPECT_EQ(s, "map.vkm  3.14|7   |BEEF|z|%+12");
  // Longer than any fixed first buffer
  s.Format("%s|%0600d|", name, 5);
  // "map" and a bar make 4, the zero-padded number 600, and the closing bar 1: 605 characters.
  EXPECT_EQ(s.GetLength(), 4 + 600 + 1);
  EXPECT_EQ(s.Right(3), "05|");
  // The format itself may be a CString.
  CString fmt("<%s>");
  s.Format(fmt, name);
  EXPECT_EQ(s, "<map>");
  EXPECT_EQ(AfxFormatString("%d-%d", 1, 2), "1-2");
}

TEST(CString, ExtractionIsClampedToTheString) {
  const CString s("abcdef");
  struct Case {
    CString got;
    const char* want;
  };
  // A negative start counts as 0 without shortening the count, so Mid(-3, 2) is "ab"; a negative
  // count gives an empty string.
  const Case cases[] = {
      {s.Mid(2), "cdef"},      {s.Mid(2, 3), "cde"},   {s.Mid(4, 100), "ef"}, {s.Mid(6), ""},
      {s.Mid(100), ""},        {s.Mid(100, 2), ""},    {s.Mid(-3, 2), "ab"},  {s.Mid(1, -1), ""},
      {s.Left(2), "ab"},       {s.Left(100), "abcdef"}, {s.Left(-1), ""},     {s.Right(2), "ef"},
      {s.Right(100), "abcdef"}, {s.Right(0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CString, FindAndReverseFind) {
  const CString s("a.b.c");
  EXPECT_EQ(s.Find('.'), 1);
  EXPECT_EQ(s.Find('.', 2), 3);
  EXPECT_EQ(s.Find('.', 4), -1);
  EXPECT_EQ(s.Find('.', 99), -1);
  EXPECT_EQ(s.Find('x'), -1);
  EXPECT_EQ(s.Find("b.c"), 2);
  EXPECT_EQ(s.Find("b.c", 3), -1);
  // An empty search text is found at the start, but not from a start beyond the end.
  EXPECT_EQ(s.Find(""), 0);
  EXPECT_EQ(s.Find("", 99), -1);
  EXPECT_EQ(s.ReverseFind('.'), 3);
  EXPECT_EQ(s.ReverseFind('x'), -1);
  // The earliest place in the string decides, not the order of the set: 'b' at 2 comes before 'c'
  // at 4.
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  EXPECT_EQ(CString().Find('a'), -1);
}

TEST(CString, ComparisonAndCase) {
  CString a("Alpha"), b("alpha");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.CompareNoCase(b), 0);
  EXPECT_LT(a.Compare("Beta"), 0);
  EXPECT_GT(b.Compare("Alpha"), 0);
  EXPECT_LT(a.CompareNoCase("beta"), 0);
  EXPECT_TRUE(a == "Alpha");
  EXPECT_TRUE("Alpha" == a);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a == std::string("Alpha"));
  CString u("Grün 1a");
  u.MakeUpper();
  EXPECT_EQ(u, "GRüN 1A");  // ASCII letters only; UTF-8 bytes stay
  u.MakeLower();
  EXPECT_EQ(u, "grün 1a");
}

TEST(CString, ConcatenationForms) {
  CString s("b");
  std::string tail("e");
  CString r = "a" + s + 'c' + CString("d") + tail;
  EXPECT_EQ(r, "abcde");
  r += "f";
  r += 'g';
  r += CString("h");
  EXPECT_EQ(r, "abcdefgh");
  EXPECT_EQ('x' + s, "xb");
  const char* p = r;  // implicit conversion
  EXPECT_STREQ(p, "abcdefgh");
  EXPECT_EQ(r[0], 'a');
  EXPECT_EQ(r.GetAt(7), 'h');
}

TEST(CString, OutOfRangeCharacterAccessThrows) {
  CString s("ab");
  bool thrown = false;
  try {
    // Index 2 equals the length and is already out of range. The exception arrives as a pointer,
    // which the catcher has to release with Delete.
    s.GetAt(2);
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST(CString, ChangesAndTrimming) {
  CString s("  a-b-c \t\r\n");
  s.Trim();
  EXPECT_EQ(s, "a-b-c");
  // Inserted text isn't searched again: two dashes become four, which the next call then counts.
  EXPECT_EQ(s.Replace("-", "--"), 2);
  EXPECT_EQ(s, "a--b--c");
  EXPECT_EQ(s.Replace('-', '+'), 4);
  EXPECT_EQ(s.Remove('+'), 4);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(s.Insert(1, "XY"), 5);
  // Insert returns the new length, and a position past the end appends.
  EXPECT_EQ(s.Insert(100, '!'), 6);
  EXPECT_EQ(s, "aXYbc!");
  EXPECT_EQ(s.Delete(1, 2), 4);
  EXPECT_EQ(s.Delete(3, 100), 3);
  EXPECT_EQ(s, "abc");
  CString t("xxabcxx");
  t.TrimLeft('x');
  EXPECT_EQ(t, "abcxx");
  // The argument is a set of characters, so both x's and then the c are removed from the end.
  t.TrimRight("xc");
  EXPECT_EQ(t, "ab");
  CString all("xxxx");
  all.Trim('x');
  EXPECT_TRUE(all.IsEmpty());
}

TEST(CString, Tokenize) {
  CString s(",a,,bc;d,");
  int pos = 0;
  std::vector<std::string> tokens;
  // pos carries the progress between calls and becomes -1 when no token is left. Runs of
  // separators are skipped, so no empty tokens appear.
  for (CString t = s.Tokenize(",;", pos); pos != -1; t = s.Tokenize(",;", pos)) tokens.push_back(t.str());
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "bc", "d"}));
}

TEST(CString, BufferAccess) {
  CString s("abc");
  char* p = s.GetBuffer(10);
  std::strcpy(p, "hello");
  // Without an argument the length is taken from the terminating zero; ReleaseBuffer(2) below sets
  // it directly and cuts "hEllo" to "hE".
  s.ReleaseBuffer();
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(s.GetLength(), 5);
  p = s.GetBuffer(3);
  p[1] = 'E';
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, "hE");
  CString empty;
  p = empty.GetBuffer(20);
  s.ReleaseBuffer();
  empty.ReleaseBuffer();
  EXPECT_TRUE(empty.IsEmpty());
}
