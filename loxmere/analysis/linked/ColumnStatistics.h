// The column statistics block of the map report: counts, limits, sum,
// average, sample deviation, median and quartiles of the sorted values, and
// the standing of the objects by their values.
#pragma once

#include <string>
#include <vector>

struct DataStatistics;
struct ObjectValueRecord;
namespace vkc {
class CReport;
}
class CObjectDocument;

// values: ascending, with their objects (and partners for paired data).
void WriteColumnStatistics(vkc::CReport& report, const CObjectDocument* doc,
                           const std::vector<ObjectValueRecord>& values, const char* title,
                           const DataStatistics& stats, bool ranking, bool paired);
