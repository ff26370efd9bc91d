// Map objects on the clipboard. The private format "Loxmere Object" holds
// the active layer's selected objects with the style tables they index (one
// archive stream: magic 10642, the writer's document version, its logical
// units per inch, the objects' bounds, the fill-pattern, font and line-style
// tables, the display-list record); pasting rescales the coordinates to this
// program's units and re-indexes the styles into the target document's
// tables. A copy keeps the copied objects' picture as a metafile, from
// which the enhanced metafile, the metafile picture and the bitmap are made
// when a program asks for them (other programs get them as SVG, PNG and
// BMP). Pasted metafiles and metafile pictures become metafile objects or,
// broken apart, the map objects they draw; bitmaps image objects; texts
// text objects.
#pragma once

#include <functional>

#include "attributes/DialogBases.h"
#include "win/memory.h"
#include "win/win.h"

class CPlotDoc;
struct GRECT;

constexpr WORD kClipboardMagic = 10642;
constexpr WORD kClipboardVersion = 704;  // a reader refuses 705 and above

// Paste codes: a format index, or -3 the first pasteable format, -4 a
// metafile picture and -5 an enhanced metafile broken apart into objects.
enum : int {
  PASTE_FIRST = -3,
  PASTE_PICTURE_BROKEN = -4,
  PASTE_METAFILE_BROKEN = -5,
  PASTE_OBJECTS = 0,
  PASTE_TEXT = 1,
  PASTE_METAFILE = 2,
  PASTE_PICTURE = 3,
  PASTE_BITMAP = 4,
  PASTE_DOCUMENTS = 5,
};
// Flags: 0x1 pasteable, 0x2 offered on copy, 0x4 rendered on demand.
struct ClipboardFormatEntry {
  UINT format;  // 0xFFFF: no clipboard format ("Loxmere Document")
  const char* name;
  WORD flags;
};
constexpr int kClipboardFormatCount = 6;
// The table; entry 0 carries the registered id of "Loxmere Object".
const ClipboardFormatEntry* ClipboardFormats();

// The copied rectangle of the last Copy (logical page units) and the
// picture of what was copied (deleted with the next copy and at the end of
// the program).
class PlotLayer;
struct CClipboardData {
  CClipboardData() = default;
  CClipboardData(const CClipboardData&) = delete;
  CClipboardData& operator=(const CClipboardData&) = delete;
  ~CClipboardData();
  RECT rect{0, 0, 0, 0};
  HENHMETAFILE metafile = nullptr;
  // The stored rectangle drawn from the layer's selected objects (from
  // every visible layer when layer is null) into a metafile of the
  // screen's pixels; 5028 and null when none is made.
  HENHMETAFILE CreateMetafile(CPlotDoc* doc, PlotLayer* layer);
  // A block of the format made from the stored metafile (CF_ENHMETAFILE,
  // CF_METAFILEPICT, CF_DIB); null for other formats and without one (5066
  // when a picture's size is beyond 32 bits and is reduced, 5029 when no
  // bitmap of the size can be made).
  HANDLE RenderFormat(UINT format);
  // Every offered, rendered format the clipboard does not yet hold.
  void RenderAllFormats();
};
CClipboardData& MapClipboard();

// The private stream of the active layer's selected objects (null for a
// cartogram layer, and after 5072 when the writers' counts differ).
HGLOBAL WriteClipboardObjects(CPlotDoc* doc);
// The private stream of every layer's objects (cartogram layers left out)
// as one record, so that a paste puts them all into one layer; null when
// there is no layer.
HGLOBAL WriteAllLayersClipboardObjects(CPlotDoc* doc);
// Pastes a private stream into the active layer, placed by
// ComputePastePlacement: 5073 for a version of 705 and above; false when
// the placement is cancelled (nothing pasted).
bool ReadClipboardObjects(HGLOBAL block, CPlotDoc* doc);

// The interactive placement of the map view (the rectangle of the size
// centred on the pointer and snapped to the grid; false on Esc). Without
// one, and in non-interactive mode or with atOrigin, the rectangle is
// centred on the page origin.
using PastePlacementTool = std::function<bool(CPlotDoc* doc, int width, int height, RECT* out)>;
void SetPastePlacementTool(PastePlacementTool tool);
bool ComputePastePlacement(CPlotDoc* doc, int width, int height, RECT* out, bool atOrigin);

// The size of a metafile picture in logical units: a negative x extent
// gives proportions only (the larger side 2 inches), a positive one 0.01 mm
// on both axes, 0 a 2-inch square.
SIZE MetafilePictSize(LONG xExtent, LONG yExtent);
// A metafile's objects' bounding box without width or height gets one (in
// page orientation, y down): the missing side becomes the other, centred;
// a point gets a small square. The box is empty (left > right) only when it
// was empty.
void GiveMetafileBoxSize(GRECT* box);

// A metafile's picture broken apart into map objects (through the
// metafile import filter) and fitted into the placement rectangle (page
// units, top below bottom): the objects' extent fitted into it, or with
// byPictureFrame the picture's own frame, so that every object keeps its
// place in the picture. Then put into the active layer's list after
// the given object at its position (none: at the end), selected, each
// insertion recorded for undo. The placement transform, when given, is
// applied after the fit (a transformed metafile's own). The objects'
// extent into *made. 5062 when the picture gives no objects, 5063 when
// they have no extent; false then and on a failed break, nothing changed.
class DisplayObject;
struct CAffine2D;
bool PasteMetafileObjects(CPlotDoc* doc, HENHMETAFILE picture, bool enhanced, const GRECT& place,
                          bool byPictureFrame, const CAffine2D* placement, DisplayObject* after, POSITION at,
                          RECT* made);

// CF_TEXT; 5026 when the clipboard cannot be opened.
bool CopyTextToClipboard(const char* text);
// The first table entry with flag 0x1 on the clipboard (entries but "Text"
// only when the active layer is no prism map); -1 when none.
int FindPasteFormat(CPlotDoc* doc);
// Case-insensitive; "Loxmere Document" always matches entry 5.
int FindFormatByName(const char* name);
// 5026 when the clipboard is busy, 5027 when the format is absent.
bool PasteFromClipboard(int code, CPlotDoc* doc);

// The commands: Copy (the private format), Cut (Copy, then the selection
// deleted in one step "Deletion"), Paste (one step "Paste", dropped when
// nothing was pasted) and Paste Special.
bool CopyMapObjects(CPlotDoc* doc);
// Copy All Layers (command 1010): every layer's objects in the private format.
bool CopyAllLayersToClipboard(CPlotDoc* doc);
bool CutMapObjects(CPlotDoc* doc);
bool PasteMapObjects(CPlotDoc* doc);
bool PasteSpecial(CPlotDoc* doc);
// Map windows' Cut, Copy, Paste and Paste Special; once.
void InstallClipboardCommands();

// "Clipboard Formats" (533): the formats on the clipboard, the last one
// chosen selected (map.set 159), "&Break apart metafiles" (map.set 160)
// for the metafile formats only.
class CClipboardFormatsDlg : public CLXDialog {
 public:
  explicit CClipboardFormatsDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  int m_code = -1;  // the chosen paste code

 private:
  void UpdateBreakApart();
  CPlotDoc* m_doc;
};
