#include "analysis/DataReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "VoDivUze3/LabelFormat.h"
#include "VoDivUze3/Report.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"

namespace {

constexpr RECT kReportRect{100, 100, 400, 500};
constexpr COLORREF kBlue = 0xFF0000;

std::unique_ptr<vkc::CReport>& LastReport()
{
  static std::unique_ptr<vkc::CReport> last;
  return last;
}

std::string Number(const CObjectDocument* doc, double v)
{
  char buf[256];
  if (doc != nullptr)
    FormatDocumentNumber(*doc, v, buf);
  else
    std::snprintf(buf, sizeof buf, "%.14G", v);
  return buf;
}

}  // namespace

int ReportTabStop(int characters)
{
  double stop = std::trunc(characters * 1.1 * 115);
  stop = std::clamp(stop, static_cast<double>(g_logSpaceMin), static_cast<double>(g_logSpaceMax));
  return static_cast<int>(stop);
}

void CDataReport::WriteHeader(vkc::CReport& r, const char* title, const char* after)
{
  static const int stops[3] = {1725, 3450, 5175};
  r.SetTabStops(stops, 3);
  r.SetTextColor(kBlue);
  r.SaveState();
  r.Bold(true);
  r.SetTextHeight(300);
  r.AppendText(title);
  r.RestoreState();
  r.AppendText("\n");
  r.SetTextColor(kBlue);
  r.AppendText("Report Time\t");
  r.InsertTime(nullptr);
  r.AppendText("\nReport Date\t");
  r.InsertDate(nullptr);
  r.AppendText(after);
  r.SetTextColor(0);
}

void CDataReport::WriteTabbedText(vkc::CReport& r, const std::string& text, const std::vector<int>& widths)
{
  std::vector<int> stops;
  for (int w : widths) stops.push_back(ReportTabStop(w));
  if (!stops.empty()) r.SetTabStops(stops.data(), static_cast<int>(stops.size()));
  r.AppendText(text.c_str());
}

const vkc::CReport* CDataReport::LastWindow() { return LastReport().get(); }

void CDataReport::Show(const char* title, const std::string& text, const std::vector<int>& widths)
{
  auto window = std::make_unique<vkc::CReport>(kReportRect, true);
  m_report = window.get();
  WriteHeader(*m_report, title);
  WriteTabbedText(*m_report, text, widths);
  m_report->ShowWindow();
  m_report = nullptr;
  LastReport() = std::move(window);
}

void CDataReport::ShowCentroidReport(int unit, bool bnaForm, bool quoteIds)
{
  auto window = std::make_unique<vkc::CReport>(kReportRect, true);
  m_report = window.get();
  WriteCentroidReport(*m_report, GetCurrentPlotDoc(), unit, bnaForm, quoteIds);
  m_report->ShowWindow();
  m_report = nullptr;
  LastReport() = std::move(window);
}

void CDataReport::WriteCentroidReport(vkc::CReport& r, CPlotDoc* doc, int unit, bool bnaForm, bool quoteIds)
{
  WriteHeader(r, "Boundary Centroid Report");
  r.SaveState();
  r.Bold(true);
  r.AppendText("Boundary Centroids");
  r.RestoreState();
  r.AppendText("\n");
  const bool referenced = doc && !doc->m_mapFrame.coordSystem.IsNone();
  r.Printf("Coordinates units\t%s\n\n", GetCoordUnitName(referenced, unit));
  if (!bnaForm) {
    static const int stops[6] = {1725, 3450, 5175, 6900, 8625, 10350};
    r.SetTabStops(stops, 6);
    r.Printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n\n", "X", "Y", "PID", "SID", "Attribute 1", "Attribute 2", "Hyperlink");
  }
  int count = 0;
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    GPOINT* c = o->CentroidRef();
    if (c == nullptr) continue;
    ++count;
    GPOINT p = *c;
    if (!referenced)
      doc->PageToMap(c, &p, 1);
    else if (unit == 3)
      MapToGeographic(*doc, c, &p, 1);
    else
      PageToProjectedMetres(c, &p, 1, false);
    const std::string x = Number(doc, p.x), y = Number(doc, p.y);
    const std::string pid = o->GetPIDLabel() ? o->GetPIDLabel()->m_text.c_str() : "";
    const std::string sid = o->GetSIDLabel() ? o->GetSIDLabel()->m_text.c_str() : "";
    const std::string a1 = o->GetAttrib1().c_str(), a2 = o->GetAttrib2().c_str(), link = o->GetHyperlink().c_str();
    if (!bnaForm && !quoteIds)
      r.Printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", x.c_str(), y.c_str(), pid.c_str(), sid.c_str(), a1.c_str(), a2.c_str(),
               link.c_str());
    else if (!bnaForm)
      r.Printf("%s\t%s\t\"%s\"\t\"%s\"\t\"%s\"\t\"%s\"\t\"%s\"\n", x.c_str(), y.c_str(), pid.c_str(), sid.c_str(),
               a1.c_str(), a2.c_str(), link.c_str());
    else {
      if (quoteIds)
        r.Printf("\"%s\"\t\"%s\"\t1\n", pid.c_str(), sid.c_str());
      else
        r.Printf("%s\t%s\t1\n", pid.c_str(), sid.c_str());
      r.Printf("%s\t%s\n", x.c_str(), y.c_str());
    }
  }
  r.Printf("\nTotal: \t%d\n", count);
}

std::string FormatColumnStatistics(const CObjectDocument* doc, const char* title, const std::string& trailer, int n,
                                   double minimum, double maximum, double sum, double sumOfSquares)
{
  char line[512];
  if (n <= 0) {
    std::snprintf(line, sizeof line, "Unable to compute (%s)", title);
    return line;
  }
  const double mean = sum / n, range = maximum - minimum;
  double deviation = 0;
  if (n >= 2) {
    const double d = sumOfSquares - sum * mean;
    deviation = d > 0 ? std::sqrt(d / (n - 1)) : 0;
  }
  LABELFORMAT format;
  if (doc != nullptr && doc->GetNumberFormat() != nullptr) format.CopyFields(*doc->GetNumberFormat());
  if (format.kind == vkc::LF_CHARACTER) format.kind = vkc::LF_GENERAL;
  auto number = [&](double v) { return vkc::FormatNumberString(&format, v); };
  std::string text;
  std::snprintf(line, sizeof line, "Column\t%s\r\nNumber of records\t%d\r\n", title, n);
  text += line;
  text += "Min\t" + number(minimum) + "\r\n";
  text += "Max\t" + number(maximum) + "\r\n";
  text += "Range\t" + number(range) + "\r\n";
  text += "Sum\t" + number(sum) + "\r\n";
  text += "Mean\t" + number(mean) + "\r\n";
  text += "Standard Deviation\t" + number(deviation) + "\r\n\r\n";
  return text + trailer;
}
