// Class modules: fields of their own per instance, methods, Property
// Get/Let/Set, New and Dim As New, Class_Initialize, errors raised in a
// member reaching the caller's handler.
#include <gtest/gtest.h>

#include "ScriptRun.h"

using namespace basic;
using namespace basic::test;

namespace {

const char kCounter[] =
    "Private mCount As Long\n"
    "Public Label As String\n"
    "Private mOwner As Object\n"
    "Sub Class_Initialize()\n"
    "  mCount = 10\n"
    "End Sub\n"
    "Sub Add(ByVal n As Long)\n"
    "  If n < 0 Then Err.Raise 5, , \"Only positive steps\"\n"
    "  mCount = mCount + n\n"
    "End Sub\n"
    "Function Twice() As Long\n"
    "  Twice = mCount * 2\n"
    "End Function\n"
    "Property Get Count() As Long\n"
    "  Count = mCount\n"
    "End Property\n"
    "Property Let Count(ByVal v As Long)\n"
    "  mCount = v\n"
    "End Property\n"
    "Property Set Owner(o As Object)\n"
    "  Set mOwner = o\n"
    "End Property\n"
    "Property Get Owner() As Object\n"
    "  Set Owner = mOwner\n"
    "End Property\n";

std::string RunWithClass(const std::string& body, std::string* syntax = nullptr)
{
  RecordingHost host;
  Engine e(&host);
  if (!e.AddClassModule("Counter", kCounter)) return "class syntax " + e.SyntaxErr().text;
  if (!e.Compile("Sub Main\n" + body + "\nEnd Sub\n")) {
    if (syntax) *syntax = e.SyntaxErr().text;
    return "syntax " + std::to_string(e.SyntaxErr().line) + " " + e.SyntaxErr().text;
  }
  RunState st = e.Run();
  if (st == RunState::Error)
    return host.printed + "error " + std::to_string(e.LastError().number) + " " + e.LastError().description;
  return host.printed;
}

TEST(ClassModules, InstancesKeepFieldsOfTheirOwn)
{
  EXPECT_EQ(RunWithClass("  Dim a As New Counter\n"
                         "  Dim b As Counter\n"
                         "  Set b = New Counter\n"
                         "  a.Add 5\n"
                         "  b.Count = 1\n"
                         "  a.Label = \"first\"\n"
                         "  Debug.Print a.Count & \" \" & b.Count & \" \" & a.Twice() & \" \" & a.Label & \"|\" & b.Label\n"
                         "  Debug.Print TypeName(a)"),
            "15 1 30 first|\nCounter\n");
}

TEST(ClassModules, PropertySetKeepsAnObject)
{
  EXPECT_EQ(RunWithClass("  Dim a As New Counter, b As New Counter\n"
                         "  b.Count = 77\n"
                         "  Set a.Owner = b\n"
                         "  Debug.Print a.Owner.Count\n"
                         "  Debug.Print a.Owner Is b"),
            "77\nTrue\n");
}

TEST(ClassModules, AnErrorInAMemberReachesTheCallersHandler)
{
  EXPECT_EQ(RunWithClass("  Dim a As New Counter\n"
                         "  On Error Resume Next\n"
                         "  a.Add -1\n"
                         "  Debug.Print Err.Number & \" \" & Err.Description\n"
                         "  Err.Clear\n"
                         "  a.NoSuchMember\n"
                         "  Debug.Print Err.Number"),
            "5 Only positive steps\n438\n");
  EXPECT_EQ(RunWithClass("  Dim a As New Counter\n  a.Add -1"), "error 5 Only positive steps");
}

TEST(ClassModules, NewOfSomethingElseIsASyntaxError)
{
  EXPECT_EQ(RunWithClass("  Dim a As Object\n  Set a = New Nothing2"), "syntax 3 Invalid use of New keyword");
  RecordingHost host;
  Engine e(&host);
  EXPECT_FALSE(e.AddClassModule("Broken", "Sub X()\n  If 1 Then\nEnd Sub\n"));
  EXPECT_EQ(e.SyntaxErr().line, 2);
}

}  // namespace
