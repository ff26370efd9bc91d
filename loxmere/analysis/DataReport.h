// The writer of read-only text reports: tab-separated columns written into
// a report window at (100, 100, 400, 500), a blue title with "Report Time"
// and "Report Date"; the generic report of a title, a text and column
// widths; the boundary centroid report; the text of a column's statistics.
#pragma once

#include <string>
#include <vector>

class CListBox;
class CPlotDoc;
class PlotLayer;
class CObjectDocument;
namespace vkc {
class CReport;
}

class CDataReport {
 public:
  CDataReport() = default;
  virtual ~CDataReport() = default;

  // The writers on a window the caller made (tests use hidden ones).
  static void WriteHeader(vkc::CReport& report, const char* title, const char* after = "\n\n");
  // One tab stop per column width (n characters: n x 1.1 x 115, clamped to
  // the page-coordinate limits), then the text as it is.
  static void WriteTabbedText(vkc::CReport& report, const std::string& text, const std::vector<int>& widths);
  // The centroids of the current document's active layer: unit 3 longitude
  // and latitude, 4 metres (map units without a coordinate system), plain,
  // with quoted identifiers or as one-point BNA records.
  static void WriteCentroidReport(vkc::CReport& report, CPlotDoc* doc, int unit, bool bnaForm, bool quoteIds);
  // The map document report: projection parameters and datum, extents
  // (longitude and latitude too with a projection), units, and each layer
  // with its object counts, boundary files and data file; with the ranking,
  // the objects' standing by their data after each column's statistics.
  static void WriteMapReport(vkc::CReport& report, CPlotDoc* doc, bool includeRanking);
  // What the map report writes of a layer's linked worksheet (its map
  // statistics, the objects' standing when asked for, and the rows no object
  // uses); the linked analysis installs it.
  using LinkedLayerWriter = void (*)(vkc::CReport& report, PlotLayer* layer, bool includeRanking);
  static LinkedLayerWriter SetLinkedLayerWriter(LinkedLayerWriter writer);
  // The datum block of a transformation record relative to WGS 84.
  static void WriteDatumParameters(vkc::CReport& report, const CObjectDocument* doc, int method, int ellipsoid,
                                   double radius, double flattening, const double shifts[3],
                                   const double rotations[3], double scale, double pmShift);

  // Open a window, write, show it; the window stays for the user.
  void Show(const char* title, const std::string& text, const std::vector<int>& widths);
  void ShowCentroidReport(int unit, bool bnaForm, bool quoteIds);
  void ShowMapReport(bool includeRanking);

  // The window the last show wrote (null before any); it stays open.
  static const vkc::CReport* LastWindow();

 protected:
  vkc::CReport* m_report = nullptr;
};

// Computed tab stop of a column n characters wide.
int ReportTabStop(int characters);

// The statistics text of a column: "Unable to compute (<title>)" for n < 1,
// else column, number of records, min, max, range, sum, mean and sample
// standard deviation (lines "\r\n"), a blank line and the trailer. Numbers
// through the document's number format (a text format taken as general).
std::string FormatColumnStatistics(const CObjectDocument* doc, const char* title, const std::string& trailer, int n,
                                   double minimum, double maximum, double sum, double sumOfSquares);

// The lines of a list box in a report window of their own (no header, one
// tab stop, black), empty items left out; "Insufficient memory to perform
// operation" and nothing shown when the line buffer cannot be had.
void CopyListBoxToReport(CListBox* list);
