/*
 * Writes a block of statistics on one data column into a report, followed on request by a ranking
 * of the objects. Count, limits, sum, mean and deviation come ready-made from the caller; only the
 * median and quartiles are worked out here, from the records. These and the ranking go by position
 * in the list, so the records must arrive in ascending order.
 */
#include "linked/ColumnStatistics.h"

#include <cstdio>

#include "VoDivUze3/Report.h"
#include "maps/Classification.h"
#include "objects/DL_Text.h"
#include "objects/ObjectDocument.h"

namespace {

// Without a document to supply the number format, up to 14 significant digits are written.
std::string Number(const CObjectDocument* doc, double v)
{
  char buf[256];
  if (doc)
    FormatDocumentNumber(*doc, v, buf);
  else
    std::snprintf(buf, sizeof buf, "%.14G", v);
  return buf;
}

// A null object or one without a PID label gives an empty text, so its ranking line is still
// printed.
std::string Pid(DisplayObject* o)
{
  DL_Text* label = o ? o->GetPIDLabel() : nullptr;
  return label ? std::string(label->m_text.c_str()) : std::string();
}

}  // namespace

void WriteColumnStatistics(vkc::CReport& r, const CObjectDocument* doc, const std::vector<ObjectValueRecord>& values,
                           const char* title, const DataStatistics& stats, bool ranking, bool paired)
{
  static const int projectionStops[3] = {3450, 5750, 8050};
  r.SetTabStops(projectionStops, 3);
  r.Printf("   Map statistics on column\t%s\n", title);
  r.Printf("      Number of linked objects\t%d\n", stats.active);
  auto line = [&](const char* label, double v) { r.Printf("      %s\t%s\n", label, Number(doc, v).c_str()); };
  line("Data min", stats.min);
  line("Data max", stats.max);
  line("Data range", stats.range);
  line("Data sum", stats.sum);
  line("Data average", stats.mean);
  line("Standard deviation", stats.stdDev);
  std::vector<double> sorted;
  sorted.reserve(values.size());
  for (const ObjectValueRecord& v : values) sorted.push_back(v.value);
  const int n = static_cast<int>(sorted.size());
  // The last two arguments are a fraction of the way up the sorted values: 1, 2 for the middle and
  // 3, 4 for three quarters.
  line("Data median", InterpolateSortedValue(sorted.data(), n, 1, 2));
  line("1st data quartile", InterpolateSortedValue(sorted.data(), n, 1, 4));
  line("3rd data quartile", InterpolateSortedValue(sorted.data(), n, 3, 4));
  if (!ranking) return;
  r.AppendText("   Object standing in descending order by its linked data for this map\n");
  static const int rankingStops[3] = {1150, 2875, 4600};
  r.SetTabStops(rankingStops, 3);
  r.SaveState();
  r.Bold(true);
  r.AppendText(paired ? "      Rank\tData\tObject PID Pair\n" : "      Rank\tData\tObject PID\n");
  r.RestoreState();
  // The records ascend, so walking them backwards lists the largest value first.
  for (int i = n - 1; i >= 0; --i) {
    const ObjectValueRecord& v = values[static_cast<size_t>(i)];
    std::string who = Pid(v.object);
    if (paired) who += " - " + Pid(v.second);
    r.Printf("      %d\t%s\t%s\n", i + 1, Number(doc, v.value).c_str(), who.c_str());
  }
}
