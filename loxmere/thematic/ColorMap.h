// Colour spectrum of the thematic records: ordered nodes of a position from
// 0 to 1 and a colour, with the data limits that map values to positions
// and the reference range the spectrum was set up for.
//
// A valid spectrum has at least two nodes, the first at exactly 0, the last
// at exactly 1, and positions that never decrease (two nodes may share a
// position: a sharp step). Spectra read from documents or the named-spectra
// table may break the rules; reading colours from them stays inside the
// nodes all the same (none: black; one: its colour).
//
// Stored in place inside the records that hold it (no object header):
//   reference minimum, reference maximum, data minimum, data maximum
//   (doubles), count (signed 32-bit), count x (double position, DWORD colour)
//
// The ".clr" text file: "ColorMap 1 1", then one line per node,
// "%12lf%4d%4d%4d" with the position in percent and red, green and blue.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "thematic/SpectrumColors.h"
#include "win/win.h"

class CArchive;
class CWnd;

// A node: a position from 0 to 1 and a colour (the spectrum control's node).
using ColorNode = vkc::SPECTRUMNODE;

// The automation object's change callback: flag 0 after the nodes changed,
// 1 after the data limits changed.
using SpectrumChangeCallback = void (*)(void* context, int flag);

class ColorMap {
 public:
  ColorMap() = default;  // no nodes, limits and reference range 0..1
  ColorMap(const ColorMap& source);
  ColorMap& operator=(const ColorMap& source) { return Copy(source); }
  virtual ~ColorMap();

  // Takes the four range values, the count and a private copy of the nodes
  // (never the automation object).
  ColorMap& Copy(const ColorMap& source);
  // As Copy, with the old ranges and count recorded in the open undo
  // transaction and the old node block handed to the journal.
  ColorMap& AssignWithUndo(const ColorMap& source);
  // True when the reference ranges, the counts or any node differ (the data
  // limits are not compared).
  bool Differs(const ColorMap& other) const;

  // Takes ownership of a malloc block of count nodes after checking the
  // rules above (a breach is the internal error; the block is freed then);
  // the old block is released.
  void SetNodes(ColorNode* nodes, int count);
  // The same checks, then a private copy; the caller keeps its array.
  void CopyNodes(const ColorNode* nodes, int count);
  // Two nodes: (0, first colour) and (1, second colour).
  void SetTwoColors(COLORREF atZero, COLORREF atOne);
  // SetTwoColors, then data limits and reference range minimum..maximum.
  void InitTwoColor(COLORREF atZero, COLORREF atOne, double minimum, double maximum);
  // Replaces the colour of the node FindNode finds, else inserts a node in
  // front of the one FindInterval gives.
  void SetNodeColor(double position, COLORREF color);
  // 0 at or below 0, count - 1 at or above 1, else the first node at or
  // above the position.
  int FindInterval(double position) const;
  // 0 at or below 0, count - 1 at or above 1, else the first node less than
  // 0.001 away, or -1.
  int FindNode(double position) const;

  // The colour at a position: the end colours outside 0..1 (a position
  // that is not a number counts as 0), a node's own colour on it, else
  // InterpolateColor between the two nodes around it (a galloping binary
  // search from where the position lies among evenly spread nodes).
  COLORREF GetColor(double position) const;
  // (value - data minimum) / (data maximum - data minimum); 0 when the
  // limits are equal.
  double GetRelativePosition(double value) const
  {
    return dataMax == dataMin ? 0.0 : (value - dataMin) / (dataMax - dataMin);
  }
  COLORREF GetColorForValue(double value) const { return GetColor(GetRelativePosition(value)); }

  // Paints the spectrum as a horizontal ramp into the rectangle: one
  // column of a pixel per position i / (width - 3) from left + 1, then a
  // black frame round the whole rectangle. Nothing without nodes.
  void DrawSpectrum(HDC hdc, const RECT& rect) const;

  // Reads a ".clr" file ("" or null: the open-file dialog, proposing the
  // setting's file when a setting index is given; the chosen path becomes
  // the setting's value). True when the nodes were replaced; every failure
  // is reported and leaves the spectrum as it was.
  bool LoadClr(CWnd* parent, const char* path, int setting);
  // Writes a ".clr" file: the given name or "default.clr", or the setting's
  // value when a setting index is given; a name without folder goes into the
  // user's data folder. Without autoSave the save-file dialog asks first;
  // with it (and a setting) the path becomes the setting's value.
  bool SaveClr(CWnd* parent, const char* name, int setting, bool autoSave) const;
  // The spectrum of the setting's default file, else blue at 0 and red at
  // 1; data limits and reference range minimum..maximum.
  void InitFromDefaultFile(double minimum, double maximum, int setting);

  // The text of a ".clr" file and its reader (no files, no dialogs): Parse
  // reports with the given path and line numbers and leaves the spectrum as
  // it was on failure.
  std::string FormatClr() const;
  bool ParseClr(const char* text, const char* path);
  bool ParseClrLines(const std::vector<std::string>& lines, const char* path);

  // Reads or writes the archive record by the archive's mode. Loading
  // releases the old nodes first; a node below its predecessor takes the
  // predecessor's position; a negative count is refused as a damaged file.
  virtual void Serialize(CArchive& ar);

  int GetCount() const { return m_count; }
  const ColorNode* GetNodes() const { return m_nodes; }
  // Hands the node block to the undo journal and clears the pointer (the
  // count stays, for the record's own undo copy; a spectrum without a block
  // is stored with no nodes).
  void ReleaseNodesForUndo();
  // Announces a node block a copy has just made to the open undo
  // transaction as a slot that held none.
  void AnnounceNewNodes();

  // The automation object's slot: the spectrum holds one reference, made by
  // the automation layer on the first request with the owner's change
  // callback; the destructor detaches and releases it.
  void SetAutomationObject(vkc::IFormatWrapper* object, SpectrumChangeCallback callback, void* context);
  vkc::IFormatWrapper* GetAutomationObject() const { return m_automation; }
  // What the automation object calls after it changed the spectrum.
  void NotifyChanged(int flag) const;

  double refMin = 0.0;
  double refMax = 1.0;
  double dataMin = 0.0;
  double dataMax = 1.0;

 private:
  void Install(ColorNode* nodes, int count);

  int m_count = 0;
  ColorNode* m_nodes = nullptr;
  vkc::IFormatWrapper* m_automation = nullptr;
  SpectrumChangeCallback m_callback = nullptr;
  void* m_callbackContext = nullptr;
};

namespace lxspectrum {
// The search away from the guess g (neither g nor the node after it is
// the answer): galloping, then halving.
[[gnu::noinline]] inline int FirstNodeAtOrAboveFrom(const ColorNode* p, int n, double x, int g)
{
  int lo, hi;  // the answer lies in [lo, hi]
  if (p[g].position < x) {
    lo = hi = g + 1;
    int step = 1;
    while (hi < n && p[hi].position < x) {
      lo = hi + 1;
      hi += step;
      step <<= 1;
    }
    if (hi > n)
      hi = n;
  } else {
    lo = hi = g;
    int step = 1;
    while (lo > 0 && p[lo - 1].position >= x) {
      hi = lo - 1;
      lo -= step;
      step <<= 1;
    }
    if (lo < 0)
      lo = 0;
  }
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (p[mid].position < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The first of n ordered nodes whose position is at or above x (n when
// none), for x in (0, 1): the search starts where x lies among evenly
// spaced nodes and gallops from there, so spectra with nodes spread over
// the range take a step or two, and any other order of nodes stays within
// twice a binary search.
[[gnu::always_inline]] inline int FirstNodeAtOrAbove(const ColorNode* p, int n, double x)
{
  int g = int(x * (n - 1));
  g = g < 0 ? 0 : (g >= n ? n - 1 : g);
  // evenly spread nodes: the node at the guess or the next one
  if (p[g].position < x) {
    if (g + 1 == n || p[g + 1].position >= x) [[likely]]
      return g + 1;
  } else if (g == 0 || p[g - 1].position < x) {
    return g;
  }
  return FirstNodeAtOrAboveFrom(p, n, x, g);
}

}  // namespace lxspectrum

inline COLORREF ColorMap::GetColor(double x) const
{
  const ColorNode* nodes = m_nodes;
  const int n = nodes ? m_count : 0;
  if (n <= 0)
    return 0;
  if (!(x > 0))  // at or below 0, and not a number
    return nodes[0].color;
  if (x >= 1)
    return nodes[n - 1].color;
  const int at = lxspectrum::FirstNodeAtOrAbove(nodes, n, x);
  if (at == n)  // a spectrum without its anchor at 1
    return nodes[n - 1].color;
  const ColorNode* it = nodes + at;
  if (it->position == x || it == nodes)
    return it->color;
  const ColorNode& prev = it[-1];
  // prev.position < x < it->position: the fraction lies strictly inside 0..1
  return MixColorInside(prev.color & 0xFFFFFF, it->color & 0xFFFFFF,
                        (x - prev.position) / (it->position - prev.position));
}

// Whether nodes keep the rules of a valid spectrum.
using vkc::IsValidSpectrum;

// Puts an automation object into a record's slot: the one there before is
// detached and released.
inline void ReplaceAutomationObject(vkc::IFormatWrapper*& slot, vkc::IFormatWrapper* object)
{
  if (slot && slot != object) {
    slot->DetachRecord();
    slot->Release();
  }
  slot = object;
}

// Scans a node line of the ".clr" form ("%lg%lg%lg%lg": percentage 0..100,
// channels 0..255, each rounded half away from zero). False when the line
// does not hold four such numbers.
bool ParseSpectrumNodeLine(const char* line, ColorNode& node);
// "%12lf%4d%4d%4d\n" with the position in percent and the three channels.
std::string FormatSpectrumNodeLine(const ColorNode& node);
