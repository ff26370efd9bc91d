/*
 * Places texts, point symbols and rectangle-based shapes in the active layer with the mouse. The
 * Start functions push a tool on the current document's stack, which then holds it; a click or a
 * finished drag converts between device and page coordinates and creates one object inside an undo
 * scope. Unless m_repeat is set, the tool then pops and deletes itself, so ending it must be the
 * last thing a handler does. Commands arriving while a tool is active go through one shared rule
 * that keeps or ends it.
 */
#include "tools/ShapeTools.h"

#include <string>

#include "VoDivUze3/Attrib.h"
#include "attributes/MarkerFontEdits.h"
#include "base/Undo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "tools/ToolFeedback.h"
#include "win/files.h"

namespace {
CPlotDoc* DocOf(CPlotView* view) { return view ? view->GetPlotDoc() : GetCurrentPlotDoc(); }

CDisplayList* ActiveListOf(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}

// Pops and deletes the tool when it is the current one: nothing of it may
// be used afterwards.
void EndTool(CPlotView* view, CTool* tool)
{
  // PopTool removes whatever is current, so a tool that is not on top must be left alone here.
  CPlotDoc* doc = DocOf(view);
  if (doc && doc->GetCurrentTool() == tool)
    delete doc->PopTool();
}

// Takes ownership in both cases: the document's stack gets the tool, or it is deleted when there
// is no document.
void Push(CTool* tool)
{
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->PushTool(tool);
  else
    delete tool;
}

// The placing tools' command rule: 1200 keeps the tool and runs; any other
// command ends the tool and runs, except the tool's own command, which only
// ends it.
bool KeepOrToggle(CPlotView* view, CTool* tool, UINT id)
{
  if (id == ID_KEEP_TOOL) {
    tool->SetRepeat(true);
    return true;
  }
  // Read before EndTool, which may delete the tool.
  const bool own = static_cast<int>(id) == tool->GetToolId();
  EndTool(view, tool);
  return !own;
}

struct SolidCommand {
  int command;
  int mode;
  UINT cursor;
  BYTE kind;
};
// Searched by command, so each command may appear only once. Kind and cursor do not identify a
// row: 1061 and 1124 share both and differ in mode.
constexpr SolidCommand kSolidCommands[] = {
    {1057, RUBBER_RECT, 253, DOK_RECT},           {1058, RUBBER_ROUND_RECT, 254, DOK_ROUNDRECT},
    {1059, RUBBER_SQUARE, 267, DOK_SQUARE},       {1060, RUBBER_ELLIPSE, 255, DOK_ELLIPSE},
    {1061, RUBBER_CIRCLE, 266, DOK_CIRCLE},       {1124, RUBBER_CIRCLE_REGION, 266, DOK_CIRCLE},
    {1125, RUBBER_SQUARE_REGION, 267, DOK_SQUARE}, {1126, RUBBER_RECT, 253, DOK_RECT},
};

const SolidCommand* FindSolidCommand(int id)
{
  for (const SolidCommand& c : kSolidCommands)
    if (c.command == id)
      return &c;
  return nullptr;
}

// Called while the base class is being constructed, so an unknown command fails before any
// CSolidTool code runs.
int SolidModeOf(int id)
{
  const SolidCommand* c = FindSolidCommand(id);
  if (!c)
    ThrowInternalErrorAt("solid", 62);
  return c->mode;
}
}  // namespace

bool SolidToolCommandInfo(int commandId, int* rubberMode, UINT* cursor, BYTE* kind)
{
  const SolidCommand* c = FindSolidCommand(commandId);
  if (!c)
    return false;
  // Each output may be null when the caller does not need it; for an unknown command none is
  // written.
  if (rubberMode)
    *rubberMode = c->mode;
  if (cursor)
    *cursor = c->cursor;
  if (kind)
    *kind = c->kind;
  return true;
}

// ---------------------------------------------------------------------------

CTextTool::CTextTool() : CTool(TOOL_TEXT) { m_hCursor = LoadToolCursor(258); }

void CTextTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  CPlotDoc* doc = DocOf(view);
  if (!doc)
    return;
  // The dialog works on this local bundle, and the edited bundle goes into the new object.
  FONTBUNDLE font;
  doc->GetDefaultFont(&font);
  std::string text;
  // the text is typed in the dialog; Cancel leaves it empty
  EditFontAttributes(&font, &text, true, true, view);
  if (!text.empty()) {
    POINT p = point;
    view->DeviceToLogical(&p, 1);
    // Opened only after the dialog has returned a text, so Cancel leaves no undo step behind.
    CUndoScope undo(7312);
    DL_Text* t = CreateTextObject(ActiveListOf(doc), DOK_TEXT, GPOINT{double(p.x), double(p.y)}, 0.0, &font,
                                  text.c_str(), 0, 3, 1.0);
    undo.End(t != nullptr);
  }
  if (!m_repeat)
    EndTool(view, this);  // nothing of the tool after this
}

// The tool may be deleted when this returns, so only the result is passed on.
bool CTextTool::OnCommand(CPlotView* view, UINT id) { return KeepOrToggle(view, this, id); }

// ---------------------------------------------------------------------------

CPointTool::CPointTool() : CTool(TOOL_POINT) { m_hCursor = LoadToolCursor(272); }

void CPointTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  CPlotDoc* doc = DocOf(view);
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer) {
    // DeviceToLogical converts in place, hence the copy of the click point.
    POINT p = point;
    view->DeviceToLogical(&p, 1);
    CUndoScope undo(7312);
    DL_Point* made = CreatePointObject(layer->GetDisplayList(), GPOINT{double(p.x), double(p.y)},
                                       &doc->m_defMarker, 0.0, 3, 0, -1);
    if (made)
      doc->RefreshAffectedLayers(layer, false, false, true, nullptr, false, false, false, false);
    // The refresh above still belongs to the undo scope; End then reports whether a point was
    // made.
    undo.End(made != nullptr);
  }
  // the second click of a double click that placed the point opens no sheet
  NotePointPlacedByTool(::GetTickCount());
  if (!m_repeat)
    EndTool(view, this);
}

bool CPointTool::OnCommand(CPlotView* view, UINT id) { return KeepOrToggle(view, this, id); }

// ---------------------------------------------------------------------------

CSolidTool::CSolidTool(int commandId) : CRubberRectTool(commandId, SolidModeOf(commandId), RUBBER_PEN_SOLID)
{
  // Needs no null test: SolidModeOf has already looked up the same command for the base class.
  m_hCursor = LoadToolCursor(FindSolidCommand(commandId)->cursor);
}

void CSolidTool::OnLButtonUp(CPlotView* view, UINT, POINT)
{
  // A button release without a drag makes nothing and leaves the tool active.
  if (!m_dragging)
    return;
  EndDrag(view);
  const SolidCommand* c = FindSolidCommand(GetToolId());
  if (!c)
    ThrowInternalErrorAt("solid", 119);
  // The size test uses device pixels, so the smallest drag is the same at every zoom, while the
  // object is made from the page rectangle in m_rect.
  RECT device = m_rect;
  view->LogicalToDevice(&device);
  // A drag may run left or up, so the difference is taken without sign: left 50 and right 40 give
  // 10.
  const long w = device.right > device.left ? device.right - device.left : device.left - device.right;
  const long h = device.bottom > device.top ? device.bottom - device.top : device.top - device.bottom;
  CPlotDoc* doc = DocOf(view);
  // Both sides must pass: 3 by 3 pixels makes a shape, 2 by 40 does not.
  if (w > 2 && h > 2 && doc) {
    LINEBUNDLE line;
    FILLBUNDLE fill;
    doc->GetDefaultLine(&line);
    doc->GetDefaultFill(&fill);
    const GRECT r{double(m_rect.left), double(m_rect.top), double(m_rect.right), double(m_rect.bottom)};
    CUndoScope undo(7312);
    DL_Solid* s = CreateSolidObject(ActiveListOf(doc), c->kind, c->command, m_radius, r, &line, &fill, 0.0, 0, 3);
    undo.End(s != nullptr);
  }
  if (!m_repeat)
    EndTool(view, this);
}

bool CSolidTool::OnCommand(CPlotView* view, UINT id)
{
  // Ends the drag while the tool still exists, since the rule below may delete it.
  if (m_dragging)
    EndDrag(view);
  return KeepOrToggle(view, this, id);
}

// ---------------------------------------------------------------------------

void StartTextTool() { Push(new CTextTool); }
void StartPointTool() { Push(new CPointTool); }

bool StartSolidDrawingTool(int commandId)
{
  // An unknown command fails in the constructor, before Push is entered, so the stack stays
  // unchanged.
  Push(new CSolidTool(commandId));
  return true;
}
