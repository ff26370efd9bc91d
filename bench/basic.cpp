// The Basic engine beside python3 and lua5.4 on the same programs, in the
// same run: a sum over 10 000 000 Longs (typed, then in Variants), 1 000 000
// appends of a number's text, the recursive Fib(30), compiling 5 000 lines,
// and the typed sum with an armed breakpoint on a line it never reaches.
// The peers time themselves (their start-up is not counted); a missing peer
// skips its rows. Lua runs the appends with its string buffer idiom
// (table.concat), since its plain concatenation of a growing string copies
// it whole each time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "basic/Engine.h"

namespace {

const char* kLongSum =
    "Sub Main\n"
    "  Dim s As Long, i As Long\n"
    "  For i = 1 To 10000000\n"
    "    s = s + (i And 255)\n"
    "  Next\n"
    "  If s <> 1274991936 Then Err.Raise 5\n"
    "  Exit Sub\n"
    "  Debug.Print \"never\"\n"  // line 8: where the armed breakpoint waits
    "End Sub\n";

const char* kVariantSum =
    "Sub Main\n"
    "  Dim s, i\n"
    "  s = 0\n"
    "  For i = 1 To 10000000\n"
    "    s = s + (i And 255)\n"
    "  Next\n"
    "  If s <> 1274991936 Then Err.Raise 5\n"
    "End Sub\n";

const char* kAppend =
    "Sub Main\n"
    "  Dim s As String, i As Long\n"
    "  For i = 1 To 1000000\n"
    "    s = s & CStr(i)\n"
    "  Next\n"
    "  If Len(s) <> 5888896 Then Err.Raise 5\n"
    "End Sub\n";

const char* kFib =
    "Function Fib(n As Long) As Long\n"
    "  If n < 2 Then\n"
    "    Fib = n\n"
    "  Else\n"
    "    Fib = Fib(n - 1) + Fib(n - 2)\n"
    "  End If\n"
    "End Function\n"
    "Sub Main\n"
    "  If Fib(30) <> 832040 Then Err.Raise 5\n"
    "End Sub\n";

void RunBasic(benchmark::State& state, const char* source, int breakpoint = 0)
{
  basic::Engine e;
  if (!e.Compile(source)) {
    state.SkipWithError(e.SyntaxErr().text.c_str());
    return;
  }
  if (breakpoint) e.SetBreakpoint(breakpoint, true);
  for (auto _ : state) {
    if (e.Run() != basic::RunState::Ended) {
      state.SkipWithError(e.LastError().description.c_str());
      return;
    }
  }
}

void BM_Basic_LongSum(benchmark::State& s) { RunBasic(s, kLongSum); }
void BM_Basic_LongSumArmedBreakpoint(benchmark::State& s) { RunBasic(s, kLongSum, 8); }
void BM_Basic_VariantSum(benchmark::State& s) { RunBasic(s, kVariantSum); }
void BM_Basic_Append(benchmark::State& s) { RunBasic(s, kAppend); }
void BM_Basic_Fib30(benchmark::State& s) { RunBasic(s, kFib); }

// 5 000 lines: 100 procedures of 50 lines each.
std::string FiveThousandLines()
{
  std::string src;
  for (int p = 0; p < 100; ++p) {
    src += "Function F" + std::to_string(p) + "(a As Long, b As Double) As Double\n";
    src += "  Dim i As Long, t As Double, s As String\n";
    for (int k = 0; k < 15; ++k) {
      src += "  For i = 1 To a\n";
      src += "    If i Mod 3 = 0 Then t = t + b * i Else s = s & CStr(i)\n";
      src += "  Next\n";
    }
    src += "  F" + std::to_string(p) + " = t + Len(s)\n";
    src += "End Function\n";
    for (int k = 0; k < 2; ++k) src += "' comment line " + std::to_string(k) + "\n";
  }
  return src;
}

void BM_Basic_Compile5000Lines(benchmark::State& state)
{
  std::string src = FiveThousandLines();
  int lines = 0;
  for (char c : src) lines += c == '\n';
  for (auto _ : state) {
    basic::Engine e;
    if (!e.Compile(src)) {
      state.SkipWithError(e.SyntaxErr().text.c_str());
      return;
    }
  }
  state.counters["lines"] = lines;
}

// A peer program prints the seconds its timed part took; that is the
// iteration's time.
void RunPeer(benchmark::State& state, const std::string& command)
{
  for (auto _ : state) {
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
      state.SkipWithError("cannot start the peer");
      return;
    }
    char buf[128] = {};
    bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    int status = ::pclose(p);
    double secs = got ? std::atof(buf) : 0;
    if (status != 0 || !got || secs <= 0) {
      state.SkipWithError(("peer failed: " + command.substr(0, 20)).c_str());
      return;
    }
    state.SetIterationTime(secs);
  }
}

// The timed body runs as a function, so that its names are locals as the
// script's are.
std::string Python(const char* setup, const char* body)
{
  std::string fn = "def run():\n";
  std::string b = body;
  size_t start = 0;
  while (start < b.size()) {
    size_t end = b.find('\n', start);
    if (end == std::string::npos) end = b.size();
    fn += "  " + b.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return std::string("python3 -c \"import time\n") + setup + "\n" + fn + "t=time.perf_counter()\nrun()\n" +
         "print(time.perf_counter()-t)\" 2>/dev/null";
}

std::string Lua(const char* body)
{
  return std::string("lua5.4 -e \"local t=os.clock() ") + body + " print(os.clock()-t)\" 2>/dev/null";
}

void BM_Python_LongSum(benchmark::State& s)
{
  RunPeer(s, Python("", "s=0\nfor i in range(1,10000001):\n  s=s+(i&255)\nassert s==1274991936"));
}
void BM_Lua_LongSum(benchmark::State& s)
{
  RunPeer(s, Lua("local s=0 for i=1,10000000 do s=s+(i&255) end assert(s==1274991936)"));
}
void BM_Python_Append(benchmark::State& s)
{
  RunPeer(s, Python("", "s=''\nfor i in range(1,1000001):\n  s+=str(i)\nassert len(s)==5888896"));
}
void BM_Lua_Append(benchmark::State& s)
{
  RunPeer(s, Lua("local b={} for i=1,1000000 do b[#b+1]=tostring(i) end local s=table.concat(b) assert(#s==5888896)"));
}
void BM_Python_Fib30(benchmark::State& s)
{
  RunPeer(s, Python("def fib(n):\n  return n if n<2 else fib(n-1)+fib(n-2)", "assert fib(30)==832040"));
}
void BM_Lua_Fib30(benchmark::State& s)
{
  RunPeer(s, Lua("local function fib(n) if n<2 then return n end return fib(n-1)+fib(n-2) end assert(fib(30)==832040)"));
}
// The same shape of program in Python (100 functions of 50 lines), written
// to a file the peer reads before its clock starts.
void BM_Python_Compile5000Lines(benchmark::State& s)
{
  std::string src;
  for (int p = 0; p < 100; ++p) {
    src += "def f" + std::to_string(p) + "(a, b):\n  t = 0.0\n  s = ''\n";
    for (int k = 0; k < 15; ++k)
      src += "  for i in range(1, a + 1):\n    if i % 3 == 0: t = t + b * i\n    else: s = s + str(i)\n";
    src += "  return t + len(s)\n# comment 0\n# comment 1\n";
  }
  std::string path = "/tmp/lx_bench_compile_" + std::to_string(::getpid()) + ".py";
  if (std::FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(src.c_str(), f);
    std::fclose(f);
  }
  RunPeer(s, "python3 -c \"import time\nsrc=open('" + path +
                 "').read()\nt=time.perf_counter()\ncompile(src,'f','exec')\nprint(time.perf_counter()-t)\" 2>/dev/null");
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_Basic_LongSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_LongSum)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_LongSum)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Basic_LongSumArmedBreakpoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Basic_VariantSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Basic_Append)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Append)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Append)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Basic_Fib30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Fib30)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib30)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Basic_Compile5000Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Python_Compile5000Lines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
