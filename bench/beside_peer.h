// What the benchmarks that time ours beside a peer in the same run share:
// the minimum and the median of each side's times (seconds) and their
// ratios as counters, with the target ratio when one is named.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace besidepeer {

inline double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// target <= 0: none named.
inline void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& peer,
                   const char* peerName, double target)
{
  if (ours.empty() || peer.empty())
    return;
  state.counters["ours_min_ms"] = 1000 * Min(ours);
  state.counters["ours_med_ms"] = 1000 * Median(ours);
  state.counters[std::string(peerName) + "_min_ms"] = 1000 * Min(peer);
  state.counters[std::string(peerName) + "_med_ms"] = 1000 * Median(peer);
  state.counters["ratio_min"] = Min(ours) / Min(peer);
  state.counters["ratio_med"] = Median(ours) / Median(peer);
  if (target > 0)
    state.counters["target_ratio"] = target;
}

// Runs a Python peer in the system's Python (which has the peers' packages,
// scripts/setup --bench): `code` is the program, in double quotes of the
// shell, that prints its own seconds and a count. False when it did not run.
inline bool RunPythonPeer(const std::string& code, double* seconds, long long* count)
{
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  std::FILE* p = ::popen((python + " -c \"" + code + "\" 2>/dev/null").c_str(), "r");
  if (!p)
    return false;
  const bool read = std::fscanf(p, "%lf %lld", seconds, count) == 2;
  return ::pclose(p) == 0 && read;
}

// The seconds since a moment of the steady clock.
inline double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The pixel size of a PNG file (its header), or false.
inline bool PngSize(const std::string& path, int* width, int* height)
{
  std::ifstream f(path, std::ios::binary);
  unsigned char h[24];
  if (!f.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return false;
  *width = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
  *height = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
  return *width > 0 && *height > 0;
}

}  // namespace besidepeer
