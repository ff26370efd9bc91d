// Reading the settings: the registry store with 200 000 values under one
// key read at start-up (target: well under a second), and one value of
// 20 MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "win/registry.h"
#include "win/win.h"

namespace {

// Makes one key header followed by a quoted name and value per line. StoreOf(1, 20 << 20) gives
// the single line for Value0, holding 20,971,520 letters v.
std::string StoreOf(int values, size_t valueSize)
{
  std::string text = "[HKEY_CURRENT_USER\\Software\\Veltmark\\Loxmere\\7\\Settings]\n";
  const std::string data(valueSize, 'v');
  for (int i = 0; i < values; ++i)
    text += "\"Value" + std::to_string(i) + "\"=\"" + data + "\"\n";
  return text;
}

void LoadStore(benchmark::State& state, const std::string& text)
{
  char folder[] = "/tmp/lx_bench_registry_XXXXXX";
  // mkdtemp writes the chosen name over the six X's, so folder has to be a writable array and not
  // a pointer to a literal.
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/registry";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loop opens the key.
  std::ofstream(path, std::ios::binary) << text;
  setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  for (auto _ : state) {
    // Resetting inside the timed loop makes each pass load the store again instead of timing an
    // open of what the previous pass left in memory.
    lxwin::RegistryReset();
    HKEY key = nullptr;
    const LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7\\Settings", 0, KEY_READ, &key);
    if (r != ERROR_SUCCESS) {
      state.SkipWithError("the store did not load");
      break;
    }
    RegCloseKey(key);
  }
  lxwin::RegistryReset();
  unsetenv("LX_REGISTRY_FILE");
  std::remove(path.c_str());
  rmdir(folder);
}

void BM_RegistryStoreOfTwoHundredThousandValues(benchmark::State& state)
{
  LoadStore(state, StoreOf(200000, 8));
}
BENCHMARK(BM_RegistryStoreOfTwoHundredThousandValues)->Unit(benchmark::kMillisecond);

void BM_RegistryStoreWithOneValueOf20MB(benchmark::State& state) { LoadStore(state, StoreOf(1, 20 << 20)); }
BENCHMARK(BM_RegistryStoreWithOneValueOf20MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
