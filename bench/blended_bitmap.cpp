// A blended boundary bitmap of 4096 x 4096 pixels of the sample US states
// (imported through the program's filters), the states' own picture as
// the texture source, in 4 x 4 tiles (target: under 5 s).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BoundaryBitmap.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"

namespace {

// Times the making of a blended bitmap from the selected boundaries of one layer. The whole run
// sits in one function: it prepares a registry file and settings, starts the import library,
// imports the states into a new document and selects every object as input. These steps must come
// before the loop, and a failed import ends the run early. Each finished bitmap is taken out of
// the layer with the clock stopped, so every pass starts from the same objects.
void BM_BlendedStates4096(benchmark::State& state)
{
  const std::string folder = "/tmp/lx_bench_blend_" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  setenv("LX_REGISTRY_FILE", (folder + "/registry").c_str(), 1);
  AfxEnsureWindowSystem();
  // Without overwrite_existing, copy_file would throw if a folder left by an earlier process with
  // the same id already held the file.
  std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", folder + "/map.set",
                             std::filesystem::copy_options::overwrite_existing);
  LoadSettingsFile((folder + "/map.set").c_str());
  SetProgramFolderForLoader(LX_PROGRAM_DIR);
  InitImportLibrary();
  g_nonInteractive = 1;
  auto doc = std::make_unique<CPlotDoc>();
  CurrentDocScope scope(doc.get(), nullptr);
  std::string list = LX_SOURCE_DIR "/samples/us_states.bna";
  // Together with the terminator from c_str() this ends the list in two nulls, the usual form for
  // a list of paths, where an empty entry marks the end.
  list.push_back('\0');
  if (ImportFilesIntoLayer(doc->GetActiveLayer(), list.c_str(), "PrimaryIDField=2", false) != 1) {
    state.SkipWithError("the import failed");
    return;
  }
  PlotLayer* layer = doc->GetActiveLayer();
  CDisplayList* objects = layer->GetDisplayList();
  for (POSITION pos = objects->GetHeadPosition(); pos;) objects->GetNextObject(pos)->Select(0, false, false);
  const int size[2] = {4096, 4096};
  int made = 0;
  for (auto _ : state) {
    DL_Bitmap* b = MakeBlendedBoundaryBitmap(layer, 1, nullptr, false, size);
    if (!b) {
      state.SkipWithError("no bitmap");
      break;
    }
    ++made;
    state.PauseTiming();
    POSITION at = objects->FindObject(b);
    objects->RemoveAt(at, b);
    objects->MarkStale();
    // The bitmap has left the list, so its back pointer is cleared before it is deleted.
    b->m_pList = nullptr;
    delete b;
    state.ResumeTiming();
  }
  int cols = 0, rows = 0;
  GetLastBlendTiles(&cols, &rows);
  state.counters["tiles"] = cols * rows;
  // Counted after the bitmaps were removed, so only the imported objects are included.
  state.counters["states"] = static_cast<double>(objects->GetCount());
  ReleaseImportFilterInstance();
}
BENCHMARK(BM_BlendedStates4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
