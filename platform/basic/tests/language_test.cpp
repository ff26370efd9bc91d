// The language: operators and their types, conversions, control statements,
// procedures and their arguments, arrays, records and strings.
#include <gtest/gtest.h>

#include "ScriptRun.h"

using namespace basic;
using namespace basic::test;

namespace {

// Checks the language by what scripts print. Single expressions sit in a table and are each
// printed by a script of their own, while the later tests run longer bodies and compare the whole
// output at once. Items separated by semicolons are printed with nothing between them, so expected
// texts such as "159025" are several values run together. Procedures, types and options go in as
// the second argument of Printed, outside Main.
struct Case {
  const char* expr;
  const char* printed;
};

class Expressions : public ::testing::TestWithParam<Case> {};

TEST_P(Expressions, PrintAsExpected)
{
  const Case& c = GetParam();
  EXPECT_EQ(Printed(std::string("Debug.Print ") + c.expr), std::string(c.printed) + "\n") << c.expr;
}

INSTANTIATE_TEST_SUITE_P(Semantics, Expressions, ::testing::Values(
    Case{"-7 Mod 3", "-1"},
    // the first item in parentheses is only the start of an expression
    Case{"(2) & \"x\"", "2x"},
    Case{"(2 + 1) * 2", "6"},
    Case{"(Nothing Is Nothing) & \";\"", "True;"},
    Case{"-7 \\ 2", "-3"},
    Case{"7 \\ -2", "-3"},
    Case{"Round(2.5)", "2"},
    Case{"Round(3.5)", "4"},
    Case{"Round(-2.5)", "-2"},
    Case{"Round(2.345, 2)", "2.34"},
    Case{"CInt(2.5) & \",\" & CInt(3.5)", "2,4"},
    Case{"Format(DateSerial(2024, 2, 30), \"yyyy-mm-dd\")", "2024-03-01"},
    Case{"DateSerial(2024, 2, 30) = #2024-03-01#", "True"},
    Case{"CLng(DateSerial(1899, 12, 30))", "0"},
    Case{"CLng(DateSerial(1900, 1, 1))", "2"},
    Case{"CLng(#2024-03-01#)", "45352"},
    Case{"DateSerial(2024, 13, 1)", "1/1/2025"},
    Case{"DateSerial(2024, 1, 0)", "12/31/2023"},
    Case{"Format(1234.5, \"#,##0.00\")", "1,234.50"},
    Case{"Format(0.256, \"0.0%\")", "25.6%"},
    Case{"Format(-1234.567, \"#,##0.0\")", "-1,234.6"},
    Case{"Format(5, \"000\")", "005"},
    Case{"Format(1234.5, \"Currency\")", "$1,234.50"},
    Case{"Format(12345.678, \"Standard\")", "12,345.68"},
    Case{"Format(1500, \"0.00E+00\")", "1.50E+03"},
    Case{"Format(#2024-03-01 13:05:09#, \"dddd, mmmm d, yyyy hh:mm:ss\")", "Friday, March 1, 2024 13:05:09"},
    Case{"Format(#2024-03-01 13:05:09#, \"h:nn AM/PM\")", "1:05 PM"},
    Case{"Format(-5, \"0;(0)\")", "(5)"},
    Case{"Format(True, \"Yes/No\")", "Yes"},
    Case{"2 ^ 10", "1024"},
    Case{"-2 ^ 2", "-4"},
    Case{"10 / 4", "2.5"},
    Case{"1 / 3", "0.333333333333333"},
    Case{"0.1 + 0.2", "0.3"},
    Case{"1E+20 * 10", "1E+21"},
    Case{"3 + 4 * 2", "11"},
    Case{"\"a\" & 1 & True", "a1True"},
    Case{"\"3\" + 4", "7"},
    Case{"\"3\" + \"4\"", "34"},
    Case{"TypeName(32767 + 1)", "Long"},
    Case{"TypeName(1 + 1)", "Integer"},
    Case{"TypeName(2147483647 + 1)", "Double"},
    Case{"TypeName(1.5!)", "Single"},
    Case{"TypeName(CCur(1))", "Currency"},
    Case{"TypeName(Null)", "Null"},
    Case{"TypeName(Empty)", "Empty"},
    Case{"VarType(\"x\")", "8"},
    Case{"5 And 3", "1"},
    Case{"5 Or 3", "7"},
    Case{"5 Xor 3", "6"},
    Case{"Not 0", "-1"},
    Case{"True And False", "False"},
    Case{"Not True", "False"},
    Case{"1 < 2", "True"},
    Case{"\"abc\" < \"abd\"", "True"},
    Case{"\"B\" = \"b\"", "False"},
    Case{"\"abc\" Like \"a*\"", "True"},
    Case{"\"a1\" Like \"a#\"", "True"},
    Case{"\"b\" Like \"[!a]\"", "True"},
    Case{"IsNull(Null + 1)", "True"},
    Case{"Null & \"x\"", "x"},
    Case{"Len(\"héllo\")", "5"},
    Case{"Mid(\"héllo\", 2, 3)", "éll"},
    Case{"Left(\"abc\", 2) & Right(\"abc\", 2)", "abbc"},
    Case{"InStr(\"hello\", \"l\")", "3"},
    Case{"InStr(3, \"hello\", \"l\")", "3"},
    Case{"InStr(1, \"HELLO\", \"l\", vbTextCompare)", "3"},
    Case{"InStrRev(\"hello\", \"l\")", "4"},
    Case{"UCase(\"abc\") & LCase(\"DEF\")", "ABCdef"},
    Case{"\"[\" & Trim(\"  x  \") & \"]\"", "[x]"},
    Case{"Replace(\"a-b-c\", \"-\", \"+\")", "a+b+c"},
    Case{"StrComp(\"a\", \"B\", vbTextCompare)", "-1"},
    Case{"Asc(\"A\") & Chr(66)", "65B"},
    Case{"Val(\"  12.5abc\")", "12.5"},
    Case{"Val(\"&H1F\")", "31"},
    Case{"Str(5) & \"|\" & Str(-5)", " 5|-5"},
    Case{"Hex(255) & \" \" & Oct(8)", "FF 10"},
    Case{"Hex(-1)", "FFFF"},
    Case{"CStr(1234567890123456)", "1.23456789012346E+15"},
    Case{"CStr(0.000001)", "0.000001"},
    Case{"CStr(0.0000001)", "1E-07"},
    Case{"Space(3) & \"|\"", "   |"},
    Case{"String(3, \"ab\")", "aaa"},
    Case{"Join(Split(\"a,b,c\", \",\"), \"+\")", "a+b+c"},
    Case{"UBound(Split(\"a,b,c\", \",\"))", "2"},
    Case{"Int(-2.5) & \" \" & Fix(-2.5)", "-3 -2"},
    Case{"Abs(-3) & Sgn(-3)", "3-1"},
    Case{"Sqr(16)", "4"},
    Case{"IIf(1 > 2, \"y\", \"n\")", "n"},
    Case{"Choose(2, \"a\", \"b\", \"c\")", "b"},
    Case{"Year(#2024-03-01#) & Month(#2024-03-01#) & Day(#2024-03-01#)", "202431"},
    Case{"Weekday(#2024-03-01#)", "6"},
    Case{"DateAdd(\"m\", 1, #2024-01-31#)", "2/29/2024"},
    Case{"DateDiff(\"d\", #2024-01-01#, #2024-03-01#)", "60"},
    Case{"Hour(#13:05:09#) & Minute(#13:05:09#) & Second(#13:05:09#)", "1359"},
    Case{"CDate(\"2024-03-01\") = DateSerial(2024, 3, 1)", "True"},
    Case{"IsNumeric(\"1e3\") & IsNumeric(\"x\")", "TrueFalse"},
    Case{"IsDate(\"2024-02-30\")", "False"},
    Case{"CBool(\"True\") And CBool(1)", "True"},
    Case{"CCur(1.23456)", "1.2346"},
    Case{"CCur(0.1) * 3", "0.3"},
    Case{"vbCrLf = Chr(13) & Chr(10)", "True"},
    Case{"MonthName(3) & WeekdayName(1)", "MarchSunday"},
    Case{"RGB(255, 0, 0) & \" \" & RGB(0, 0, 255) & \" \" & RGB(1, 2, 3)", "255 16711680 197121"},
    Case{"RGB(300, 256, 0)", "65535"}));

TEST(Language, ControlStatements)
{
  // The parts share i, so their order matters. The While loop takes it from 0 through 2 and 4 to
  // 6, and that 6 selects the ElseIf branch further down. Exit For leaves d at 0.5; steps of 0.25
  // are exact in binary, so the test for equality is sure to be met. In the first Select, 7 passes
  // over the list and the range and matches the open comparison.
  EXPECT_EQ(Printed(R"(
    Dim i As Long, s As String
    For i = 10 To 1 Step -3
      s = s & i & " "
    Next i
    Debug.Print s
    i = 0
    Do While i < 3
      i = i + 1
    Loop
    Debug.Print i
    Do
      i = i - 1
    Loop Until i = 0
    Debug.Print i
    While i < 5: i = i + 2: Wend
    Debug.Print i
    Dim d As Double
    For d = 0 To 1 Step 0.25
      If d = 0.5 Then Exit For
    Next
    Debug.Print d
    Select Case 7
      Case 1, 2: Debug.Print "low"
      Case 3 To 6: Debug.Print "mid"
      Case Is >= 7: Debug.Print "high"
      Case Else: Debug.Print "none"
    End Select
    Select Case "pear"
      Case "apple": Debug.Print "a"
      Case Else: Debug.Print "other"
    End Select
    If i = 1 Then
      Debug.Print "one"
    ElseIf i = 6 Then
      Debug.Print "six"
    Else
      Debug.Print "else"
    End If
    If i > 100 Then Debug.Print "big" Else Debug.Print "small"
    GoTo skip
    Debug.Print "not printed"
skip:
    Debug.Print "after"
  )"), "10 7 4 1 \n3\n0\n6\n0.5\nhigh\nother\nsix\nsmall\nafter\n");
}

TEST(Language, ForLoopCounterAfterTheLoopAndEmptyLoops)
{
  // The counter ends one step past the limit, 4 after 1 To 3. A loop whose start is already past
  // its limit still sets the counter, which leaves 5. With a step of 0.5, v goes 1, 1.5, 2, 2.5
  // and stops at 3.
  EXPECT_EQ(Printed(R"(
    Dim i As Long
    For i = 1 To 3: Next
    Debug.Print i
    For i = 5 To 1: Debug.Print "never": Next
    Debug.Print i
    Dim v
    For v = 1 To 2.5 Step 0.5: Next
    Debug.Print v
  )"), "4\n5\n3\n");
}

// The two calls of Twice show the difference in passing: x is by reference, so a goes from 1 to 2,
// while b is by value and stays 1. Parentheses around a pass a copy, and the second call leaves it
// at 2. An array element can be passed by reference too, which turns arr(2) from 5 into 10.
TEST(Language, ProceduresAndArguments)
{
  // Add(2) takes the default for y and gives 2 + 10 = 12; the comma before it moves on to the next
  // print zone. Greeting is a Variant without a default, which is what lets IsMissing notice that
  // it was left out. Total() gets an empty list, so the loop does not run and the result stays 0.
  EXPECT_EQ(Printed(R"(
    Dim a As Long, b As Long
    a = 1: b = 1
    Twice a, b
    Debug.Print a; " "; b
    Twice (a), b
    Debug.Print a; " "; b
    Debug.Print Add(2, 3), Add(2)
    Debug.Print Greet(Name:="Ann", Greeting:="Hi")
    Debug.Print Greet("Bob")
    Debug.Print Total(1, 2, 3, 4)
    Debug.Print Total()
    Debug.Print Fact(10)
    Dim arr(1 To 3) As Long
    arr(2) = 5
    Twice arr(2), b
    Debug.Print arr(2)
  )", R"(
    Sub Twice(ByRef x As Long, ByVal y As Long)
      x = x * 2
      y = y * 2
    End Sub
    Function Add(x As Long, Optional y As Long = 10) As Long
      Add = x + y
    End Function
    Function Greet(Name As String, Optional Greeting) As String
      If IsMissing(Greeting) Then Greeting = "Hello"
      Greet = Greeting & ", " & Name
    End Function
    Function Total(ParamArray items()) As Long
      Dim v
      For Each v In items
        Total = Total + v
      Next
    End Function
    Function Fact(n As Long) As Double
      If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)
    End Function
  )"), "2 1\n2 1\n5             12\nHi, Ann\nHello, Bob\n10\n0\n3628800\n10\n");
}

TEST(Language, ArraysAndReDim)
{
  // ReDim Preserve keeps a(3) = 9 and fills the new a(4) with 0, so the first line reads 1, 5, 9,
  // 0, 25. Assigning a to b copies the elements: changing b(1) leaves a(1) at 1. Array counts from
  // 0 here, which makes v(1) the text "two". After Erase the variable is still an array.
  EXPECT_EQ(Printed(R"(
    Dim a() As Long, i As Long
    ReDim a(1 To 3)
    For i = 1 To 3: a(i) = i * i: Next
    ReDim Preserve a(1 To 5)
    a(5) = 25
    Debug.Print LBound(a); UBound(a); a(3); a(4); a(5)
    Dim m(2, 1 To 2) As String
    m(2, 2) = "x"
    Debug.Print UBound(m, 1); LBound(m, 2); m(2, 2)
    Dim b
    b = a
    b(1) = 100
    Debug.Print a(1); " "; b(1)
    Dim v
    v = Array(1, "two", 3.5)
    Debug.Print v(1); UBound(v); TypeName(v)
    Erase a
    Debug.Print IsArray(a)
  )"), "159025\n21x\n1 100\ntwo2Variant()\nTrue\n");
}

TEST(Language, OptionBaseAndFixedArrays)
{
  // The option moves the lower bound of both the declared array and the one made by Array, while
  // a(3) keeps 3 as its upper bound.
  EXPECT_EQ(Printed("Dim a(3) As Integer\nDebug.Print LBound(a); UBound(a)\nDebug.Print LBound(Array(1))", "Option Base 1\n"),
            "13\n1\n");
}

TEST(Language, RecordsAndWith)
{
  // Records are values: q = p copies, so setting q.X to 10 leaves p.X at 3, and the first line is
  // 3, 10, 4. Elements of an array of records are separate, with pts(1).Y still 0. A whole record
  // can be stored in a field of another, which is how l.B.Label comes to print P.
  EXPECT_EQ(Printed(R"(
    Dim p As Point, q As Point
    p.X = 3
    p.Y = 4
    q = p
    q.X = 10
    Debug.Print p.X; q.X; p.Y
    With p
      .Label = "P"
      Debug.Print .Label & .X
    End With
    Dim pts(1 To 2) As Point
    pts(2).Y = 7
    Debug.Print pts(2).Y; pts(1).Y
    Dim l As Segment
    l.A.X = 1
    l.B = p
    Debug.Print l.A.X; l.B.Label
  )", R"(
    Type Point
      X As Double
      Y As Double
      Label As String
    End Type
    Type Segment
      A As Point
      B As Point
    End Type
  )"), "3104\nP3\n70\n1P\n");
}

TEST(Language, StaticsConstsAndModuleVariables)
{
  // n keeps its value between calls and reaches 3, also counting the two calls whose result is
  // thrown away. Each call adds 10 to the module variable, so the last line is 30 followed
  // directly by 6.28.
  EXPECT_EQ(Printed(R"(
    Counter
    Counter
    Debug.Print Counter()
    Debug.Print Total; Pi2
  )", R"(
    Const Pi2 As Double = 6.28
    Dim Total As Long
    Function Counter() As Long
      Static n As Long
      n = n + 1
      Total = Total + 10
      Counter = n
    End Function
  )"), "3\n306.28\n");
}

TEST(Language, OptionCompareText)
{
  // The option changes the = operator and also InStr when it is given no compare argument. Without
  // it, the table above expects "B" = "b" to be False.
  EXPECT_EQ(Printed("Debug.Print \"B\" = \"b\"; InStr(\"ABC\", \"b\")", "Option Compare Text\n"), "True2\n");
}

TEST(Language, StringsAppendInPlaceAndStayValues)
{
  // After t = s, appending to s must not show through in t. In v = v & v the target is also the
  // right operand, so it has to be read before it grows. CStr of Null raises error 94 in the
  // middle of an append, and s must then be left exactly as it was.
  EXPECT_EQ(Printed(R"(
    Dim s As String, t As String, i As Long
    For i = 1 To 5
      s = s & CStr(i)
    Next
    t = s
    s = s & "!"
    Debug.Print s; " "; t
    Dim v
    v = "a"
    v = v & v
    Debug.Print v
    Dim d As Double, n
    d = 2.5
    s = ""
    s = s & CStr(d) & "|"
    s = s & CStr(True)
    Debug.Print s
    n = Null
    On Error Resume Next
    s = s & CStr(n)
    Debug.Print Err.Number; " "; s
  )"), "12345! 12345\naa\n2.5|True\n94 2.5|True\n");
}

TEST(Language, TypedVariablesConvertOnAssignment)
{
  // Each value takes the type of its variable: 2.5 goes into the Long as 2, and 2 + 1.6 = 3.6 is
  // then stored as 4. The text "12" becomes a number, 42 becomes text and 5 becomes True.
  EXPECT_EQ(Printed(R"(
    Dim i As Integer, l As Long, d As Double, s As String, b As Boolean
    l = 2.5
    i = "12"
    d = 1 / 4
    s = 42
    b = 5
    l = l + 1.6
    Debug.Print l; i; d; s; b
  )"), "4120.2542True\n");
}

TEST(Language, MsgBoxGoesToTheHost)
{
  RecordingHost h;
  // The host's answer is what MsgBox returns to the script, and 6 is the value of vbYes.
  h.answer = 6;
  Outcome o = RunScript("Sub Main\n Dim r\n r = MsgBox(\"Go?\", vbYesNo + vbQuestion, \"Title\")\n Debug.Print r = vbYes\n MsgBox \"done\"\nEnd Sub\n", &h);
  ASSERT_EQ(o.state, RunState::Ended);
  // The size is asserted because the lines below index into the list.
  ASSERT_EQ(h.boxes.size(), 2u);
  // The flags arrive added up, 4 + 32 = 36. In the second box the omitted flags and title arrive
  // as 0 and an empty text.
  EXPECT_EQ(h.boxes[0], "Go?|36|Title");
  EXPECT_EQ(h.boxes[1], "done|0|");
  EXPECT_EQ(o.printed, "True\n");
}

}  // namespace
