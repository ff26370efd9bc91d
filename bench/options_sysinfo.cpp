// The Options sheet's Default Settings tree over the shipped map.set, and
// the System File Information list of a program folder of 300 modules,
// both into their real controls off screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "afx/Controls.h"
#include "afx/Wnd.h"
#include "app/AboutBox.h"
#include "mapview/OptionsPages.h"
#include "shell/DefaultSettings.h"
#include "zadeva/General.h"

namespace {

// Fills a settings tree and a module list in windows that need no display. Both benchmarks go
// through Shared, which builds one Setup on first use: a temporary folder named after the process,
// holding a copy of map.set and 300 small module files. The constructor sets the environment
// variables before it starts the window system, since Qt chooses its platform at that point. The
// folder is removed when the static Setup is destroyed at exit.
struct Setup {
  Setup()
  {
    // The last argument 0 keeps a platform already set by the caller, while the registry path
    // below is always replaced.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    folder = "/tmp/lx_bench_options_" + std::to_string(::getpid());
    // Removing first clears what an earlier process with the same number may have left.
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/modules'").c_str());
    setenv("LX_REGISTRY_FILE", (folder + "/registry").c_str(), 1);
    AfxEnsureWindowSystem();
    std::ifstream in(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set", std::ios::binary);
    std::ofstream(folder + "/map.set", std::ios::binary) << in.rdbuf();
    LoadSettingsFile((folder + "/map.set").c_str());
    // The names and sizes vary with i: i = 9 gives libmodule9.so.2.2 with 109 bytes.
    for (int i = 0; i < 300; ++i)
      std::ofstream(folder + "/modules/libmodule" + std::to_string(i) + ".so." + std::to_string(i % 7) + ".2")
          << std::string(static_cast<size_t>(100 + i), 'x');
  }
  ~Setup() { std::system(("rm -rf '" + folder + "'").c_str()); }
  std::string folder;
};

Setup& Shared()
{
  static Setup setup;
  return setup;
}

void BM_DefaultSettingsTree(benchmark::State& state)
{
  // Called only for its effect: the settings are loaded and the window system is running before
  // the page is created.
  Shared();
  CDefaultSettingsPage page;
  if (!page.Create(IDD_OPTIONS_SETTINGS, nullptr)) {
    state.SkipWithError("no page window");
    return;
  }
  CTreeCtrl* tree = static_cast<CTreeCtrl*>(page.GetDlgItem(3601));
  for (auto _ : state) {
    page.ReadSettingsFile();
    benchmark::DoNotOptimize(tree->GetCount());
  }
  // The counters are read after the loop, so they describe the tree and text left by the last
  // fill.
  state.counters["items"] = static_cast<double>(tree->GetCount());
  state.counters["lines"] = static_cast<double>(page.m_text.GetLineCount());
  page.DestroyWindow();
}
BENCHMARK(BM_DefaultSettingsTree)->Unit(benchmark::kMillisecond);

void BM_SystemInfo300Modules(benchmark::State& state)
{
  Setup& setup = Shared();
  VKSetProgramFolder((setup.folder + "/modules").c_str());
  CSysInfoDlg dialog;
  if (!dialog.Create(568, nullptr)) {
    state.SkipWithError("no dialog window");
    return;
  }
  for (auto _ : state) {
    dialog.Fill(2);
    benchmark::DoNotOptimize(dialog.List()->GetItemCount());
  }
  state.counters["modules"] = static_cast<double>(dialog.List()->GetItemCount());
  dialog.DestroyWindow();
  // The program folder is process-wide state, so it is not left pointing at the test modules.
  VKSetProgramFolder(nullptr);
}
BENCHMARK(BM_SystemInfo300Modules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
