/*
 * Builds the program's main window and passes commands, document changes and selection changes on
 * to the parts it holds. LoadFrame creates the status bar, menu bar, tool bars and docking panes,
 * and ShowMainWindow then places and shows the result. Each pane has a slot in m_contents through
 * which documents and selections reach it, and a stored show value that the toggles and the next
 * start work from. The file commands first settle which document they mean, and OnClose asks about
 * unsaved documents before it stores the window, the layout and the search history.
 */
#include "app/MainFrame.h"

#include "mapview/PlotFrame.h"
#include "mapview/StatusBar.h"
#include "app/AppCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "app/DocTemplates.h"
#include "app/ToolBarArt.h"
#include "base/DataFiles.h"
#include "base/Utilities.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/TerritoryManager.h"
#include "maps/TerritoryMap.h"
#include "mapview/ZoomView.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "worksheet/WksClipboard.h"

IMPLEMENT_DYNAMIC(CMainFrame, CBCGPMDIFrameWnd)

namespace {
const char kSettings[] = "Settings";

// One row for each pane: control id, title, first width and height, style, the two setting names
// and the toggle command. The rows are indexed with the Pane constants, so they must stay in the
// order Object, Data, Coordinates, Layer, Inset, Property Inspector, Territory. The setting names
// are what earlier runs stored under; a renamed key loses the user's choice.
const MainPaneInfo kPanes[PaneCount] = {
    {173, "Object Manager", 300, 120, 0x50008200, "ShowObjectManager", "ObjectManagerActive", 1040},
    {175, "Data Manager", 280, 400, 0x50001400, "ShowDataManager", "DataManagerActive", 1039},
    {183, "Coordinates Manager", 280, 400, 0x50001400, "ShowCoordManager", "CoordManagerActive", 1187},
    {171, "Layer Manager", 280, 100, 0x50001400, "ShowLayerManager", "LayerManagerActive", 1038},
    {205, "Inset Manager", 280, 100, 0x50001400, "ShowInsetManager", "InsetManagerActive", 1296},
    {182, "Property Inspector", 280, 400, 0x50001400, "ShowPI", "PIActive", 1048},
    {187, "Territory Manager", 300, 120, 0x50001400, "ShowTerManager", "TerManagerActive", 1202},
};

// Each row holds the bar's control id, its button resource and its title. The control id is also
// the command that shows or hides the bar, which is how OnToggleToolBar finds it.
// MakeInitialLayout and OnResetToolBar use positions in this table as plain numbers (7 is Find),
// so a moved row needs changes there too.
const MainToolBarInfo kToolBars[kToolBarCount] = {
    {1180, 160, "Standard"}, {1181, 161, "Drawings"},        {1208, 188, "New Boundaries"}, {1182, 162, "Map"},
    {1183, 163, "Map Accessories"}, {1184, 165, "View"}, {1185, 166, "Data"},           {1186, 164, "Find"},
};

struct Button {
  UINT id;
  const char* tip;
};
constexpr Button kSep = {ID_SEPARATOR, nullptr};

// The buttons of the tool bar resources, in order.
const std::vector<Button>& ToolBarButtons(UINT resource)
{
  // The lists are static because callers get a reference: they are built on the first call and
  // stay valid until the program ends. The order within a list is the order on the bar.
  static const std::vector<Button> standard = {{57600, "New"}, {57601, "Open"}, {57603, "Save"}, {57635, "Cut"},
                                               {57634, "Copy"}, {57637, "Paste"}, {57607, "Print"}, kSep,
                                               {57643, "Undo"}, {57644, "Redo"}, kSep, {57669, "Help"}};
  static const std::vector<Button> drawings = {
      {1056, "Draw Text"},       {1051, "Draw Area"},   {1054, "Draw Spline Area"},
      {1052, "Draw Curve"},      {1053, "Draw Spline"}, {1055, "Draw Point"},
      {1057, "Draw Rectangle"},  {1058, "Draw Rounded Rectangle"}, {1059, "Draw Square"},
      {1060, "Draw Ellipse"},    {1061, "Draw Circle"}, kSep,
      {1115, "Reshape"},         {1133, "Measure Distance"}, {1204, "Add to Territory"}};
  static const std::vector<Button> boundaries = {
      {1111, "Connect Curves"},  {1116, "Break Curve"},       {1118, "Break Curves at Intersection"},
      {1104, "Intersect Areas"}, {1103, "Union of Areas"},    {1167, "Difference of Areas"},
      {1166, "Divide Area"},     {1190, "Triangulation"},     {1191, "Thiessen Polygons"},
      {1192, "Intersection Points"}, {1194, "Enclose"},       {1193, "Convex Hull"}};
  static const std::vector<Button> map = {
      {1080, "Base Map"},     {1081, "Hatch Map"},   {1082, "Density Map"},    {1083, "Pie Map"},
      {1084, "Bar Map"},      {1085, "Symbol Map"},  {1086, "Prism Map"},      {1087, "Pin Map"},
      {1088, "Line Graph Map"}, {1089, "Flow Map"},  {1090, "Gradient Map"},   {1091, "Territory Map"},
      {1092, "Cartogram Map"}, {1093, "Contour Map"}, {1094, "Vector Map"}};
  static const std::vector<Button> accessories = {
      {1136, "Map Properties"}, {1195, "Post Data"}, {1198, "Graticule"},          {1206, "Map Collar"},
      {1197, "Legend"},         {1244, "Scale Bar"}, {1098, "Convert Projection"}, {1096, "Move/Size All Layers"}};
  static const std::vector<Button> view = {
      {1050, "Select"},   {1030, "Pan Realtime"}, {1029, "Zoom Realtime"}, {1025, "Zoom In"},
      {1026, "Zoom Out"}, {1027, "Zoom Rect"},    {1021, "Fit to Window"}, {1028, "Zoom Selected"},
      {1031, "Prism View"}, kSep, {1268, "Toggle All Managers"}, {1046, "Hyperlink"}};
  static const std::vector<Button> data = {
      {1003, "Worksheet"},     {1000, "Import"},        {1001, "Export"},      kSep,
      {1072, "Move Forward"},  {1073, "Move Backward"}, kSep,
      {1300, "Align Left"},    {1302, "Align Right"},   {1301, "Horizontal Center"},
      {1303, "Align Top"},     {1305, "Align Bottom"},  {1304, "Vertical Center"}};
  static const std::vector<Button> find = {{1161, "Search by ID"}, {1019, "Find"}, {1020, "Find Next"}};
  // Returned for a resource number that has no case below, so a caller loops over nothing instead
  // of having to test for null.
  static const std::vector<Button> none;
  switch (resource) {
    case 160: return standard;
    case 161: return drawings;
    case 188: return boundaries;
    case 162: return map;
    case 163: return accessories;
    case 165: return view;
    case 166: return data;
    case 164: return find;
  }
  return none;
}

// Toggle All Managers works on the panes in this order.
const int kToggleOrder[PaneCount] = {PaneLayer, PaneInset, PaneData, PaneCoord, PanePI, PaneObject, PaneTerritory};

// The panes that TogglePane and ToggleAllManagers follow with UpdateWindow, which paints before it
// returns. The Layer and Inset Managers and the Property Inspector wait for their ordinary paint
// message.
bool RepaintsAtOnce(int pane)
{
  return pane == PaneData || pane == PaneCoord || pane == PaneObject || pane == PaneTerritory;
}
}  // namespace

// The index is not checked: it must lie between 0 and PaneCount - 1. A result of PaneByCommand has
// to be tested for -1 first.
const MainPaneInfo& GetMainPaneInfo(int pane) { return kPanes[pane]; }
const MainToolBarInfo& GetMainToolBarInfo(int index) { return kToolBars[index]; }

// Separators are included, as ID_SEPARATOR, so positions in the result match positions on the bar.
// An unknown resource gives an empty list.
std::vector<UINT> GetToolBarResourceButtons(UINT resource)
{
  std::vector<UINT> ids;
  for (const Button& b : ToolBarButtons(resource))
    ids.push_back(b.id);
  return ids;
}

// The inset frame outranks the selection: touching it with three objects selected still gives 129.
// Otherwise the count decides: 0 gives 104, 1 gives 105, and 2 or more give 106.
UINT ChooseMapContextMenu(bool touchesInsetFrame, int selectedCount)
{
  if (touchesInsetFrame)
    return 129;
  if (selectedCount <= 0)
    return 104;
  return selectedCount == 1 ? 105 : 106;
}

// ---------------------------------------------------------------------------
// The Search-by-ID combo and its history
void CFindComboButton::SaveHistory()
{
  // Every slot is written, not just the filled ones. With three items, slots 0 to 2 get their
  // texts and the rest get an empty text, so entries of an earlier, longer list do not come back;
  // LoadHistory skips the empty ones.
  for (int i = 0; i < kHistorySize; ++i) {
    CString text = i < GetCount() ? GetItem(i) : CString();
    WriteProfileFindText("Find", i, text);
  }
}

void CFindComboButton::LoadHistory()
{
  bool any = false;
  for (int i = 0; i < kHistorySize; ++i) {
    CString text;
    if (GetProfileFindText("Find", i, text) && !text.IsEmpty()) {
      AddItem(text);
      any = true;
    }
  }
  // AddRecentText keeps the newest text at index 0, so the box starts out with the last search.
  // With nothing loaded there is no item to select.
  if (any)
    SelectItem(0);
}

void CFindComboButton::AddRecentText(const char* text)
{
  if (!text)
    return;
  // Goes backwards because a deletion moves the later items down; the indexes still to be visited
  // stay right. With A, B, C in the list, adding B removes the old B and the insertion below gives
  // B, A, C.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetItem(i) == text)
      DeleteItem(i);
  // Only an empty box takes the new text; something the user has typed there stays.
  if (GetText().IsEmpty())
    SetText(text);
  InsertItem(0, text);
  // Deletes the first item past the limit until the list fits, so it is the oldest texts that drop
  // out.
  while (GetCount() > kHistorySize)
    DeleteItem(kHistorySize);
}

CString CFindComboButton::TakeEditText()
{
  // Looks for the typed text twice: first an exact match below the current selection, then the
  // first item from the top that begins with it. With items 12, 123 and 1 and the first selected,
  // typing 1 finds the third item exactly, though 12 also begins with 1. Both comparisons respect
  // case. An empty text has length 0 and so matches the first item.
  const CString typed = GetText();
  int found = -1;
  for (int i = GetCurSel() + 1; i < GetCount() && found < 0; ++i)
    if (GetItem(i) == typed)
      found = i;
  for (int i = 0; i < GetCount() && found < 0; ++i)
    if (std::strncmp(GetItem(i).c_str(), typed.c_str(), typed.GetLength()) == 0)
      found = i;
  if (found >= 0) {
    // The typed text is set again after the selection, so that a match by its beginning does not
    // leave the longer item in the box: typing 12 and matching 123 still shows and returns 12.
    SelectItem(found);
    SetText(typed.c_str());
  }
  return typed;
}

namespace {
// Null when the main window is missing or of another class, or when no tool bar holds the combo.
// The functions below take that as an empty list and do nothing.
CFindComboButton* MainSearchBox()
{
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame ? frame->FindSearchByIdCombo() : nullptr;
}
}  // namespace

std::vector<std::string> SearchListTexts()
{
  std::vector<std::string> texts;
  if (CFindComboButton* box = MainSearchBox())
    for (int i = 0; i < box->GetCount(); ++i)
      texts.push_back(box->GetItem(i).c_str());
  return texts;
}

void AddToSearchList(const char* text)
{
  // Empty texts stop here because AddRecentText itself turns away only null and would put a blank
  // entry at the top.
  if (!text || !*text)
    return;
  if (CFindComboButton* box = MainSearchBox())
    box->AddRecentText(text);
}

void FillComboFromSearchList(CComboBox* combo, const char* text)
{
  if (!combo)
    return;
  const std::string typed = text ? text : "";
  int chosen = -1;
  for (const std::string& t : SearchListTexts()) {
    const int i = combo->AddString(t.c_str());
    // The first item that begins with the typed text wins, whatever the case: typing ab chooses
    // Abc when it stands before abd. An empty text matches the first item, since zero characters
    // are compared.
    if (chosen < 0 && strncasecmp(t.c_str(), typed.c_str(), typed.size()) == 0)
      chosen = i;
  }
  // A filled list always ends with a selection, the match or else the first item. The typed text
  // itself is written only when the list is empty.
  if (combo->GetCount() > 0)
    combo->SetCurSel(chosen >= 0 ? chosen : 0);
  else
    combo->SetWindowText(typed.c_str());
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMainFrame, CBCGPMDIFrameWnd)
ON_COMMAND(1268, OnToggleAllManagers)
ON_COMMAND_RANGE(1038, 1040, OnTogglePaneCommand)
ON_COMMAND_RANGE(1048, 1048, OnTogglePaneCommand)
ON_COMMAND_RANGE(1187, 1187, OnTogglePaneCommand)
ON_COMMAND_RANGE(1202, 1202, OnTogglePaneCommand)
ON_COMMAND_RANGE(1296, 1296, OnTogglePaneCommand)
ON_UPDATE_COMMAND_UI_RANGE(1038, 1040, OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI_RANGE(1048, 1048, OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI_RANGE(1187, 1187, OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI_RANGE(1202, 1202, OnUpdateTogglePane)
ON_UPDATE_COMMAND_UI_RANGE(1296, 1296, OnUpdateTogglePane)
ON_COMMAND_RANGE(1180, 1186, OnToggleToolBar)
ON_COMMAND_RANGE(1208, 1208, OnToggleToolBar)
ON_UPDATE_COMMAND_UI_RANGE(1180, 1186, OnUpdateToggleToolBar)
ON_UPDATE_COMMAND_UI_RANGE(1208, 1208, OnUpdateToggleToolBar)
ON_COMMAND(59393, OnToggleStatusBar)
ON_UPDATE_COMMAND_UI(59393, OnUpdateToggleStatusBar)
ON_COMMAND_RANGE(1210, 1219, OnUserToolBar)
ON_UPDATE_COMMAND_UI_RANGE(1210, 1219, OnUpdateUserToolBar)
ON_COMMAND_RANGE(1222, 1231, OnUserTool)
ON_COMMAND(1037, OnCustomize)
ON_COMMAND(1047, OnDocumentTabs)
ON_UPDATE_COMMAND_UI(1047, OnUpdateDocumentTabs)
ON_COMMAND(1310, OnResetDockingWindows)
ON_COMMAND(1150, OnHelpMenuCommands)
ON_COMMAND(1159, OnHelpAutomation)
ON_COMMAND(1151, OnHelpTutorial)
ON_COMMAND(57666, OnHelpContents)
ON_COMMAND(57671, OnHelpIndex)
ON_COMMAND(57670, OnHelp)
ON_COMMAND(57669, OnContextHelp)
ON_REGISTERED_MESSAGE(BCGM_ON_PRESS_CLOSE_BUTTON, OnPressCloseButton)
ON_REGISTERED_MESSAGE(BCGM_RESETTOOLBAR, OnResetToolBar)
ON_REGISTERED_MESSAGE(BCGM_TOOLBARMENU, OnToolBarMenu)
ON_REGISTERED_MESSAGE(BCGM_CREATETOOLBAR, OnCreateToolBar)
ON_REGISTERED_MESSAGE(BCGM_CUSTOMIZEHELP, OnCustomizeHelp)
ON_REGISTERED_MESSAGE(BCGM_CHANGE_ACTIVE_TAB, OnChangeActiveTab)
ON_MESSAGE(WM_STARTUP_DONE, OnStartupDone)
ON_MESSAGE(WM_LX_UPDATEFRAMEMENU, OnUpdateFrameMenu)
ON_MESSAGE(WM_RENDERFORMAT, OnRenderFormat)
ON_MESSAGE(WM_RENDERALLFORMATS, OnRenderAllFormats)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMsg)
ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
ON_MESSAGE(WM_DDE_EXECUTE, OnDDEExecute)
ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
ON_WM_CLOSE()
ON_COMMAND(57600, OnFileNew)
ON_COMMAND(57601, OnFileOpen)
ON_COMMAND(57602, OnFileClose)
ON_COMMAND(57603, OnFileSave)
ON_COMMAND(57604, OnFileSaveAs)
ON_COMMAND(1007, OnCloseAll)
ON_COMMAND(57648, OnWindowNew)
ON_UPDATE_COMMAND_UI(57648, OnUpdateWindowNew)
ON_COMMAND_RANGE(57616, 57631, OnRecentFile)
ON_UPDATE_COMMAND_UI_RANGE(57616, 57631, OnUpdateRecentFile)
END_MESSAGE_MAP()

namespace {

// The Territory Manager pane's contents: the territory list inside the pane.
class CTerritoryPaneContents : public CPaneContents {
 public:
  explicit CTerritoryPaneContents(CBCGPDockingControlBar* pane) : m_pane(pane) {}
  ~CTerritoryPaneContents() override { m_manager.Destroy(); }
  bool Create()
  {
    // Tells the manager whether its list can be seen; the pane travels as the untyped pointer. A
    // pane without a window counts as hidden, and a tabbed pane counts as shown when its tab is
    // the active one.
    auto shown = [](void* p) {
      auto* bar = static_cast<CBCGPDockingControlBar*>(p);
      return bar->GetSafeHwnd() && (bar->IsVisible() || (bar->GetTabNumber() >= 0 && bar->IsActiveTab()));
    };
    return m_manager.Create(m_pane, shown, m_pane);
  }
  // A document that is not a map, such as a worksheet, fails the cast and reaches the manager as
  // null. Unlike FollowDocument, this call does not depend on the pane being shown, which suits
  // callers that are just showing it.
  void AttachDocument(CDocument* doc) override { m_manager.UpdateFromDocument(dynamic_cast<CPlotDoc*>(doc)); }
  // Another document became active: the list follows it only while the
  // pane is shown (a hidden pane computes no statistics).
  void FollowDocument(CDocument* doc)
  {
    if (auto* plot = dynamic_cast<CPlotDoc*>(doc))
      m_manager.RefreshIfShown(plot);
    else
      m_manager.ClearIfShown();
  }
  void Clear() override { m_manager.ClearList(); }
  void Refresh(bool) override { m_manager.Refresh(true); }
  CTerritoryManagerBar m_manager;

 private:
  // Not owned: LoadFrame passes the address of the frame's own Territory Manager pane, so these
  // contents must not outlive the frame.
  CBCGPDockingControlBar* m_pane;
};

}  // namespace

CMainFrame::CMainFrame()
{
  // Every slot starts with the shared placeholder, and SetPaneContents puts it back for null. That
  // is why the methods below can call through a slot without testing it.
  m_contents.fill(&m_noContents);
}

CMainFrame::~CMainFrame()
{
  // Each global pointer is cleared only while it still points to this frame or its members, so a
  // successor that has already registered itself is left alone.
  if (GetFrameServices() == this)
    SetFrameServices(nullptr);
  if (GetMapStatusBar() == &m_statusBar)
    SetMapStatusBar(nullptr);
  if (CBCGPToolBar::GetUserImages() == &m_userImages)
    CBCGPToolBar::SetUserImages(nullptr);
}

// The order matters: the window comes first, then the status and menu bars, the tool bars, the
// panes, the built-in layout, and only then the stored layout, which needs all the bars to exist.
// A FALSE return on the way leaves the frame unregistered with SetFrameServices.
BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwStyle)
{
  if (!Create(nullptr, "Loxmere", dwStyle, CRect(0, 0, 1200, 800), nullptr, 0))
    return FALSE;

  // The stored normal rectangle, when both the placement and the client
  // rectangle are stored.
  WINDOWPLACEMENT placement;
  InitWindowPlacement(placement);
  if (ReadWindowPlacement(placement, "MainWindowPos")) {
    CString rectText = g_app.GetVersionedProfileString(kSettings, "MainWindowRect", "");
    int l, t, r, b;
    // The count is tested first because the four variables have no values until sscanf fills them.
    // An empty or damaged text, or a rectangle without width or height, leaves the frame at its
    // creation size. StoreWindowSettings writes this same format.
    if (std::sscanf(rectText, "%d,%d,%d,%d", &l, &t, &r, &b) == 4 && r > l && b > t)
      MoveWindow(l, t, r - l, b - t);
  }

  CBCGPVisualManager::SetDefaultManager(RUNTIME_CLASS(CBCGPVisualManagerXP));

  if (!m_statusBar.CreatePanes(this)) {
    SET_ERRLOC();
    ReportError(5020);
    return FALSE;
  }
  UINT paneId, paneStyle;
  int paneWidth;
  m_statusBar.GetPaneInfo(0, paneId, paneStyle, paneWidth);
  // The stretch flag is added to the style the pane already has, so its other flags survive.
  // OnInitMenuPopupMsg later saves and replaces these same values while a menu is open.
  m_statusBar.SetPaneInfo(0, paneId, paneStyle | SBPS_STRETCH, paneWidth);
  SetMapStatusBar(&m_statusBar);

  CString userImages;
  // A missing picture file is reported but does not stop the start; the frame then simply runs
  // without user images. The picture size has to be set before the load.
  if (!FindDataFileString("UserImages.bmp", userImages, false)) {
    SET_ERRLOC();
    ReportError(5015, "UserImages.bmp");
  } else {
    m_userImages.SetImageSize(SIZE{16, 15});
    if (m_userImages.Load(userImages))
      CBCGPToolBar::SetUserImages(&m_userImages);
  }

  EnableDocking(CBRS_ALIGN_ANY);
  // Without its menu bar the frame is of no use: creation fails.
  if (!m_menuBar.Create(this, 0x50402808))
    return FALSE;
  LoadAccelTable(nIDResource);
  // Kept as the menu to fall back on when no document window is active. m_shownMenu is set only
  // after a successful load, so a failed one is tried again by OnUpdateFrameMenu.
  m_frameMenu = nIDResource;
  if (m_menu.LoadMenu(nIDResource)) {
    m_menuBar.CreateFromMenu(&m_menu);
    m_shownMenu = nIDResource;
  }
  m_menuBar.SetBarStyle(m_menuBar.GetBarStyle() | 0x3c);
  m_menuBar.EnableDocking(CBRS_ALIGN_ANY);

  SetButtonImages();
  for (int i = 0; i < kToolBarCount; ++i) {
    const MainToolBarInfo& info = kToolBars[i];
    CBCGPToolBar& bar = m_toolBars[i];
    DWORD style = info.resource == 164 ? 0x50002800 : 0x50002808;
    if (!bar.Create(this, style, info.id))
      return FALSE;
    const std::vector<Button>& buttons = ToolBarButtons(info.resource);
    // Two parallel arrays: entry i of each belongs to the same button, with a null tip for a
    // separator. The tips are string literals and outlive this loop.
    std::vector<UINT> ids;
    std::vector<const char*> tips;
    for (const Button& b : buttons) {
      ids.push_back(b.id);
      tips.push_back(b.tip);
    }
    if (!bar.SetButtons(ids.data(), int(ids.size()), tips.data()))
      return FALSE;
    bar.SetBarStyle(bar.GetBarStyle() | 0x34 | TBSTYLE_FLAT);
    bar.SetWindowText(info.title);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    // the bar's first load counts as a reset (the Find bar gets its combo)
    SendMessage(BCGM_RESETTOOLBAR, info.id, 0);
  }

  for (int i = 0; i < PaneCount; ++i) {
    const MainPaneInfo& info = kPanes[i];
    if (!m_panes[i].Create(info.title, this, CRect(0, 0, info.width, info.height), TRUE, info.id, info.style, 32,
                           15))
      return FALSE;
    m_panes[i].SetBarStyle(m_panes[i].GetBarStyle() | 0x3c);
    m_panes[i].EnableDocking(CBRS_ALIGN_ANY);
  }
  {
    // The contents take their slot only when the list window could be created. Otherwise the local
    // pointer destroys them here and the slot keeps the placeholder, so the frame still comes up
    // with an empty pane.
    auto territory = std::make_unique<CTerritoryPaneContents>(&m_panes[PaneTerritory]);
    if (territory->Create()) {
      m_territoryContents = std::move(territory);
      m_contents[PaneTerritory] = m_territoryContents.get();
      // The present hooks are read, one is changed and the set is written back, so hooks installed
      // by others stay in place.
      TerritoryManagerHooks hooks = GetTerritoryManagerHooks();
      // The frame is looked up at the time of the call, not captured. After the destructor has
      // cleared the frame services the lookup gives null and the hook does nothing, where a
      // captured pointer would dangle.
      hooks.show = [] {
        if (auto* frame = dynamic_cast<CMainFrame*>(GetFrameServices())) {
          frame->Pane(PaneTerritory).ShowControlBar(TRUE, FALSE, TRUE);
          frame->PaneContents(PaneTerritory).AttachDocument(g_app.GetCurrentDocument());
        }
      };
      SetTerritoryManagerHooks(hooks);
    }
  }
  ShowEmptyPaneNotes();

  MakeInitialLayout();
  InitUserToolbars(nullptr, 59432, 59441);
  EnableMDITabs(g_app.GetVersionedProfileInt(kSettings, "MDITabs", 1) != 0);
  SetMaximizeChildren(g_app.m_maxView.Get());
  SetTitle(g_productTitle ? g_productTitle : "Loxmere");
  OnUpdateFrameTitle(TRUE);

  // The stored layout replaces the first one when there is one.
  if (g_pWorkspace)
    g_pWorkspace->LoadState(this);

  // Panes closed or hidden in an earlier run stay so.
  for (int i = 0; i < PaneCount; ++i)
    if (GetPaneShowValue(i) != PaneShown)
      m_panes[i].ShowControlBar(FALSE, FALSE, FALSE);
  RecalcLayout();
  // Registered last, so that requests made through the frame services can only reach a frame whose
  // bars, panes and layout are complete.
  SetFrameServices(this);
  return TRUE;
}

void CMainFrame::SetButtonImages()
{
  for (int i = 0; i < kToolBarCount; ++i)
    for (const Button& b : ToolBarButtons(kToolBars[i].resource)) {
      if (b.id == ID_SEPARATOR)
        continue;
      ToolBarImage image;
      // SetCommandImage gets a bare pointer and two sizes, so the number of pixels is checked
      // here: a picture of 16 by 15 must hold exactly 240. A picture that fails the test is
      // skipped, and the other buttons still get theirs.
      if (GetToolBarButtonImage(b.id, image) && image.width > 0 && image.height > 0 &&
          image.argb.size() == size_t(image.width) * size_t(image.height))
        CBCGPToolBar::SetCommandImage(b.id, image.argb.data(), image.width, image.height);
    }
}

void CMainFrame::MakeInitialLayout()
{
  // A row is built from its right end: the last bar is docked and the others are put to the left
  // of it one by one. Docking 4, then 3 left of 4, 7 left of 3 and 6 left of 7 gives 6, 7, 3, 4,
  // which reads Data, Find, Map, Map Accessories.
  DockControlBar(&m_menuBar, CBRS_ALIGN_TOP);
  // Row one: Standard, Drawings, New Boundaries.
  DockControlBar(&m_toolBars[2], CBRS_ALIGN_TOP);
  DockControlBarLeftOf(&m_toolBars[1], &m_toolBars[2]);
  DockControlBarLeftOf(&m_toolBars[0], &m_toolBars[1]);
  // Row two: Data, Find, Map, Map Accessories.
  DockControlBar(&m_toolBars[4], CBRS_ALIGN_TOP);
  DockControlBarLeftOf(&m_toolBars[3], &m_toolBars[4]);
  DockControlBarLeftOf(&m_toolBars[7], &m_toolBars[3]);
  DockControlBarLeftOf(&m_toolBars[6], &m_toolBars[7]);
  // View at the left edge.
  DockControlBar(&m_toolBars[5], CBRS_ALIGN_LEFT);

  // A pane must be docked before another can join it as a tab. The Object Manager is the host at
  // the bottom; at the left the Layer Manager stands above the Property Inspector, and both are
  // hosts. These sizes are provisional, as ShowMainWindow applies them again once the frame has
  // its final size.
  DockControlBar(&m_panes[PaneObject], CBRS_ALIGN_BOTTOM);
  m_panes[PaneTerritory].AttachToTabWnd(&m_panes[PaneObject], 0, FALSE);
  DockControlBar(&m_panes[PanePI], CBRS_ALIGN_LEFT);
  DockControlBar(&m_panes[PaneLayer], CBRS_ALIGN_LEFT);
  m_panes[PaneLayer].DockToWindow(&m_panes[PanePI], CBRS_ALIGN_TOP);
  m_panes[PaneInset].AttachToTabWnd(&m_panes[PaneLayer], 0, FALSE);
  m_panes[PaneCoord].AttachToTabWnd(&m_panes[PanePI], 0, FALSE);
  m_panes[PaneData].AttachToTabWnd(&m_panes[PanePI], 0, FALSE);
  ApplyInitialPaneSizes();
}

// A pane with no stored value counts as shown. PaneClosed means the user closed it,
// PaneHiddenByToggle that Toggle All Managers hid it and will bring it back.
int CMainFrame::GetPaneShowValue(int pane)
{
  return int(g_app.GetVersionedProfileInt(kSettings, kPanes[pane].showKey, PaneShown));
}

void CMainFrame::SetPaneShowValue(int pane, int value)
{
  g_app.WriteVersionedProfileInt(kSettings, kPanes[pane].showKey, value);
}

// Called when a single pane is shown by hand: panes hidden by Toggle All Managers then count as
// closed. The next Toggle All Managers hides just what is shown and does not bring the old set
// back.
void CMainFrame::NormalizePaneSettings()
{
  for (int i = 0; i < PaneCount; ++i)
    if (GetPaneShowValue(i) == PaneHiddenByToggle)
      SetPaneShowValue(i, PaneClosed);
}

// The contents are not owned here, so whoever installs them must pass null before destroying them.
// A pane number out of range is ignored.
void CMainFrame::SetPaneContents(int pane, CPaneContents* contents)
{
  if (pane >= 0 && pane < PaneCount) {
    m_contents[pane] = contents ? contents : &m_noContents;
    ShowEmptyPaneNotes();
  }
}

// A pane whose contents are not installed says so instead of looking like
// a manager with nothing in it.
void CMainFrame::ShowEmptyPaneNotes()
{
  m_panes[PaneLayer].SetEmptyText(m_contents[PaneLayer] == &m_noContents ? kNoLayersText : nullptr);
}

void CMainFrame::TogglePane(int pane)
{
  CBCGPDockingControlBar& bar = m_panes[pane];
  // The stored value decides the direction, not the window's visibility, which can differ for a
  // pane that lies behind another tab. The window is then touched only if it is not yet in the
  // wanted state.
  if (GetPaneShowValue(pane) == PaneShown) {
    SetPaneShowValue(pane, PaneClosed);
    if (bar.IsVisible())
      bar.ShowControlBar(FALSE, FALSE, FALSE);
  } else {
    SetPaneShowValue(pane, PaneShown);
    if (!bar.IsVisible())
      bar.ShowControlBar(TRUE, FALSE, TRUE);
    // the frame's own commands run outside a view: the map of the active
    // window is the one shown
    CDocument* doc = g_app.GetCurrentDocument();
    if (!doc)
      doc = dynamic_cast<CPlotDoc*>(GetActiveDocument());
    // Attached on showing because some updates are passed over while a pane is hidden; without
    // this it could come up with an old document.
    m_contents[pane]->AttachDocument(doc);
    NormalizePaneSettings();
    if (RepaintsAtOnce(pane))
      bar.UpdateWindow();
  }
  RecalcLayout();
}
void CMainFrame::ToggleAllManagers()
{
  int values[PaneCount];
  // First pass: reads all the values before anything changes, and notes which shown panes are in
  // front. A pane that is not in a tab group has a negative tab number and counts as in front.
  for (int pane : kToggleOrder) {
    values[pane] = GetPaneShowValue(pane);
    if (values[pane] == PaneShown) {
      bool active = m_panes[pane].GetTabNumber() < 0 || m_panes[pane].IsActiveTab();
      g_app.WriteVersionedProfileInt(kSettings, kPanes[pane].activeKey, active ? 1 : 0);
    }
  }
  bool allClosed = true;
  for (int v : values)
    allClosed = allClosed && v == PaneClosed;
  // With every pane closed by the user the command would have nothing to do, so all of them are
  // treated as hidden by it and the loop below shows the whole set.
  if (allClosed)
    for (int& v : values)
      v = PaneHiddenByToggle;

  // Second pass: shown and hidden change places, closed panes stay closed. With Data and Layer
  // shown and the rest closed, the first use hides those two and stores PaneHiddenByToggle; the
  // second shows the same two again.
  for (int pane : kToggleOrder) {
    if (values[pane] == PaneClosed) {
      SetPaneShowValue(pane, PaneClosed);  // the "all closed" case wrote nothing else
      continue;
    }
    if (values[pane] == PaneShown) {
      m_panes[pane].ShowControlBar(FALSE, FALSE, FALSE);
      values[pane] = PaneHiddenByToggle;
    } else {
      m_panes[pane].ShowControlBar(TRUE, FALSE, FALSE);
      values[pane] = PaneShown;
      if (RepaintsAtOnce(pane))
        m_panes[pane].UpdateWindow();
    }
    SetPaneShowValue(pane, values[pane]);
  }
  // Runs after the loop so that every pane is back in its tab group before one is brought to the
  // front. The flags are those stored when the panes were last hidden; a pane without a stored
  // flag is not activated.
  for (int pane : kToggleOrder)
    if (values[pane] == PaneShown &&
        g_app.GetVersionedProfileInt(kSettings, kPanes[pane].activeKey, 0) != 0)
      m_panes[pane].ActivateTab();
  RecalcLayout();
}

// Gives -1 for a command that belongs to no pane. A new pane needs its command both in kPanes and
// in the message map, since the map's ranges list exactly the commands of the table.
int CMainFrame::PaneByCommand(UINT id) const
{
  for (int i = 0; i < PaneCount; ++i)
    if (kPanes[i].toggleCommand == id)
      return i;
  return -1;
}

void CMainFrame::OnTogglePaneCommand(UINT id)
{
  int pane = PaneByCommand(id);
  if (pane >= 0)
    TogglePane(pane);
}

void CMainFrame::OnUpdateTogglePane(CCmdUI* pCmdUI)
{
  int pane = PaneByCommand(pCmdUI->m_nID);
  if (pane >= 0)
    pCmdUI->SetCheck(m_panes[pane].IsVisible() ? 1 : 0);
}

void CMainFrame::OnPaneCloseButton(int pane) { SetPaneShowValue(pane, PaneClosed); }

LRESULT CMainFrame::OnPressCloseButton(WPARAM, LPARAM lParam)
{
  auto* bar = reinterpret_cast<CBCGPDockingControlBar*>(lParam);
  for (int i = 0; i < PaneCount; ++i)
    if (&m_panes[i] == bar)
      OnPaneCloseButton(i);
  // Zero leaves the closing itself to the library. Only the stored value changes here, and that
  // keeps the pane closed when LoadFrame runs the next time.
  return 0;
}

void CMainFrame::OnToggleToolBar(UINT id)
{
  for (auto& bar : m_toolBars)
    if (bar.GetDlgCtrlID() == int(id))
      ShowControlBar(&bar, !bar.IsVisible(), FALSE, FALSE);
  RecalcLayout();
}

void CMainFrame::OnUpdateToggleToolBar(CCmdUI* pCmdUI)
{
  for (auto& bar : m_toolBars)
    if (bar.GetDlgCtrlID() == int(pCmdUI->m_nID))
      pCmdUI->SetCheck(bar.IsVisible() ? 1 : 0);
}

// ---------------------------------------------------------------------------
// What views and documents ask of the frame
void CMainFrame::ShowPaneContents(bool show)
{
  // Only panes that have a window are collected, so the array may be partly filled; n says how
  // many entries are valid.
  CBCGPDockingControlBar* panes[PaneCount];
  int n = 0;
  for (CBCGPDockingControlBar& pane : m_panes)
    if (pane.GetSafeHwnd())
      panes[n++] = &pane;
  CBCGPDockingControlBar::ShowContentsOf(panes, n, show);
}

void CMainFrame::UpdatePanesForDocument(CDocument* doc)
{
  // Each pane gets its document before it is refreshed, as a refresh works on what is attached.
  // The Territory Manager is reached through its own class because FollowDocument, which leaves a
  // hidden list alone, is not part of the common interface.
  m_contents[PaneObject]->AttachDocument(doc);
  m_contents[PaneObject]->Refresh(true);
  m_contents[PaneData]->AttachDocument(doc);
  m_contents[PaneCoord]->AttachDocument(doc);
  if (m_territoryContents)
    static_cast<CTerritoryPaneContents*>(m_territoryContents.get())->FollowDocument(doc);
  m_contents[PaneLayer]->AttachDocument(doc);
  m_contents[PaneInset]->AttachDocument(doc);
  // the inspector shows the selection of the document now active
  m_contents[PanePI]->AttachDocument(doc);
  m_contents[PanePI]->Refresh(true);
}

void CMainFrame::ClearMapPanes()
{
  for (int i = 0; i < PaneCount; ++i) {
    m_contents[i]->Clear();
    // The contents may have put their own text in the caption, so the title from the table is set
    // again.
    if (m_panes[i].GetSafeHwnd())
      m_panes[i].SetWindowText(kPanes[i].title);
  }
}

void CMainFrame::RefreshObjectManager(bool whole, int updateLock)
{
  (void)updateLock;  // the Object Manager's own lock, once it keeps one
  // A whole refresh attaches the current document again and runs even while the pane is hidden. A
  // partial one is worth its time only when the rows can be seen.
  if (whole) {
    m_contents[PaneObject]->AttachDocument(g_app.GetCurrentDocument());
    m_contents[PaneObject]->Refresh(true);
  } else if (m_panes[PaneObject].IsVisible()) {
    m_contents[PaneObject]->Refresh(false);
  }
}

void CMainFrame::UpdatePanesForSelection()
{
  auto* doc = dynamic_cast<CPlotDoc*>(g_app.GetCurrentDocument());
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // The Data and Coordinates Managers describe exactly one object. With none or several selected,
  // or without a map, a layer or a display list, both are emptied.
  if (list && list->GetSelectedCount() == 1) {
    DisplayObject* object = list->GetSelectedObject();
    m_contents[PaneData]->ShowSelectedObject(doc, object);
    m_contents[PaneCoord]->ShowSelectedObject(doc, object);
  } else {
    m_contents[PaneData]->Clear();
    m_contents[PaneCoord]->Clear();
  }
  // The Object Manager's rows follow the objects' selection.
  m_contents[PaneObject]->Refresh(false);
  // The inspector follows the selection too: a click of the select tool,
  // a rubber band or Select All shows the new selection's properties.
  m_contents[PanePI]->AttachDocument(doc);
  m_contents[PanePI]->Refresh(false);
  // and the status bar's selection text
  if (CMapStatusBar* bar = GetMapStatusBar(); bar && doc) bar->ShowSelectionCount();
}

void CMainFrame::EnsureObjectVisible(CDocument* doc, void* object)
{
  // Here and in the next two methods a hidden Object Manager is spared the work. TogglePane
  // attaches the document again when the pane is shown.
  if (m_panes[PaneObject].GetSafeHwnd() && m_panes[PaneObject].IsVisible())
    m_contents[PaneObject]->EnsureObjectVisible(doc, object);
}

void CMainFrame::ObjectVisibilityChanged(void* object)
{
  if (m_panes[PaneObject].GetSafeHwnd() && m_panes[PaneObject].IsVisible())
    m_contents[PaneObject]->ObjectVisibilityChanged(object);
}

void CMainFrame::RepaintObjectList(const void* list)
{
  if (m_panes[PaneObject].GetSafeHwnd() && m_panes[PaneObject].IsVisible())
    m_contents[PaneObject]->RepaintObjectList(list);
}

bool CMainFrame::GetChosenVertexRow(void** object, int* row)
{
  // With the pane absent or hidden the answer is false and neither output is written, so the
  // caller must not read them without a true result.
  return m_panes[PaneCoord].GetSafeHwnd() && m_panes[PaneCoord].IsVisible() &&
         m_contents[PaneCoord]->GetChosenVertexRow(object, row);
}

void CMainFrame::SetInspectorInfoArea(bool show)
{
  if (m_contents[PanePI])
    m_contents[PanePI]->SetInfoArea(show);
}

void CMainFrame::RefreshPanes(bool whole, int updateLock)
{
  RefreshObjectManager(whole, updateLock);
  UpdatePanesForSelection();
}

void CMainFrame::OnIdleUpdateCmdUI()
{
  CBCGPMDIFrameWnd::OnIdleUpdateCmdUI();
  for (int pane = 0; pane < PaneCount; ++pane)
    if (m_contents[pane] && m_panes[pane].GetSafeHwnd() && m_panes[pane].IsVisible())
      m_contents[pane]->UpdateCommandStates();
}

void CMainFrame::ShowMapContextMenu(CWnd* owner, POINT screen)
{
  auto* doc = dynamic_cast<CPlotDoc*>(g_app.GetCurrentDocument());
  auto* view = dynamic_cast<CZoomView*>(g_app.GetCurrentView(true));
  bool insetFrame = false;
  if (doc && view) {
    // A copy is converted because the menu below still needs the screen position. The point goes
    // from screen to view client coordinates and then, in place, to the page coordinates in which
    // the inset's frame is tested.
    POINT client = screen;
    view->ScreenToClient(&client);
    GPOINT page{double(client.x), double(client.y)};
    view->DeviceToLogicalD(&page, 1);
    // the active inset's box
    const InsetRecord* active = doc->m_insets.GetActive();
    insetFrame = active && active->FrameContains(page);
  }
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  const UINT menu = ChooseMapContextMenu(insetFrame, list ? list->GetSelectedCount() : 0);
  if (g_pContextMenuManager)
    g_pContextMenuManager->ShowPopupMenu(menu, int(screen.x), int(screen.y), owner ? owner : this, TRUE);
}

// ---------------------------------------------------------------------------
// Bars, tabs, user tool bars and tools, customization
// The bar's own state (a hidden frame hides it too).
void CMainFrame::OnToggleStatusBar() { ShowStatusBar(!(m_statusBar.GetStyle() & WS_VISIBLE)); }

void CMainFrame::OnUpdateToggleStatusBar(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_statusBar.GetStyle() & WS_VISIBLE ? 1 : 0); }

void CMainFrame::OnUserToolBar(UINT id)
{
  // The commands 1210 to 1219 stand for user tool bars 0 to 9, so 1212 means index 2.
  // OnUpdateUserToolBar greys the commands that have no bar.
  CBCGPToolBar* bar = GetUserToolBarByIndex(int(id) - 1210);
  if (!bar) {
    SET_ERRLOC();
    ReportError(-1);
    return;
  }
  ShowControlBar(bar, !bar->IsVisible(), FALSE, FALSE);
  RecalcLayout();
}

void CMainFrame::OnUpdateUserToolBar(CCmdUI* pCmdUI)
{
  CBCGPToolBar* bar = GetUserToolBarByIndex(int(pCmdUI->m_nID) - 1210);
  if (!bar) {
    pCmdUI->Enable(FALSE);
    return;
  }
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
}

void CMainFrame::OnUserTool(UINT id)
{
  if (g_pUserToolsManager)
    g_pUserToolsManager->InvokeTool(id);
}

void CMainFrame::OnCustomize()
{
  auto* sheet = new CBCGPToolbarCustomize(this, TRUE, 15);
  // The sheet deletes itself when it is closed, which is why no pointer is kept. One that could
  // not be created never gets that far and is deleted here.
  sheet->m_bAutoDelete = TRUE;
  sheet->EnableUserDefinedToolbars(TRUE);
  if (!sheet->Create())
    delete sheet;
}

void CMainFrame::SetMDITabs(bool on)
{
  EnableMDITabs(on);
  if (CMDIChildWnd* active = MDIGetActive())
    active->MDIActivate();
}

void CMainFrame::OnDocumentTabs()
{
  // The stored setting is the state being flipped: a stored 1 turns the tabs off and writes 0. The
  // default of 1 must agree with the one in LoadFrame and in the update handler.
  const bool on = g_app.GetVersionedProfileInt(kSettings, "MDITabs", 1) != 0;
  SetMDITabs(!on);
  g_app.WriteVersionedProfileInt(kSettings, "MDITabs", on ? 0 : 1);
}

void CMainFrame::OnUpdateDocumentTabs(CCmdUI* pCmdUI)
{
  pCmdUI->SetCheck(g_app.GetVersionedProfileInt(kSettings, "MDITabs", 1) != 0 ? 1 : 0);
}

void CMainFrame::OnResetDockingWindows()
{
  g_app.WriteVersionedProfileInt(kSettings, "Reset Docking Windows", 1);
  AfxMessageBox("Loxmere must be closed and restarted for the reset docking windows command to take effect.",
                MB_OK | MB_ICONINFORMATION);
}

LRESULT CMainFrame::OnResetToolBar(WPARAM wParam, LPARAM)
{
  // Of the built-in bars only Find, with id 1186, needs work after a reset: its plain button 1161
  // is exchanged for the history combo. LoadFrame sends this message once for each new bar, which
  // is how the combo first gets there.
  if (UINT(wParam) != 1186)
    return 0;
  CBCGPToolBar& find = m_toolBars[7];
  find.ReplaceButton(1161, new CFindComboButton(1161, 0, 0x10200002, 160));
  return 0;
}

LRESULT CMainFrame::OnToolBarMenu(WPARAM, LPARAM lParam)
{
  CMenu menu;
  if (!menu.LoadMenu(123) || !menu.GetSubMenu(0))
    return 0;
  CMenu popup;
  popup.CopyFrom(*menu.GetSubMenu(0));
  // The halves are read as signed numbers, since a screen to the left of or above the main one has
  // negative coordinates: 0xFFF6 becomes -10 instead of 65526.
  const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  UINT cmd = 0;
  if (g_pContextMenuManager)
    cmd = g_pContextMenuManager->TrackPopupMenu(&popup, x, y, this);
  // Posted, not sent, so that the command runs after this handler has returned and its local menus
  // are gone.
  if (cmd)
    PostMessage(WM_COMMAND, cmd, 0);
  return 0;
}

LRESULT CMainFrame::OnCreateToolBar(WPARAM, LPARAM lParam)
{
  // a new user tool bar offers Customize... at its end
  if (auto* bar = reinterpret_cast<CBCGPToolBar*>(lParam))
    if (bar->CommandToIndex(1037) < 0)
      bar->InsertButton(1037, "Customize...");
  return 0;
}

LRESULT CMainFrame::OnCustomizeHelp(WPARAM wParam, LPARAM)
{
  const int page = int(wParam);
  // The pages count from 0 to 5 and map to consecutive topics: page 2 asks for 0x20000 + 608.
  // Other page numbers are reported and open no help.
  if (page < 0 || page > 5) {
    SET_ERRLOC();
    ReportError(-1);
    return 0;
  }
  g_app.WinHelp(0x20000 + 606 + page);
  return 0;
}

LRESULT CMainFrame::OnChangeActiveTab(WPARAM, LPARAM) { return 0; }

// Start-up's last step. The file-association prompt belongs here once it
// stays away from runs that nobody can answer (off-screen, screenshots).
LRESULT CMainFrame::OnStartupDone(WPARAM, LPARAM)
{
  if (m_startupDoneAction)
    m_startupDoneAction();
  return 0;
}

// ---------------------------------------------------------------------------
// Help
void CMainFrame::OnHelpMenuCommands() { g_app.WinHelp(123457); }
void CMainFrame::OnHelpAutomation() { g_app.WinHelp(123456); }
void CMainFrame::OnHelpTutorial() { g_app.WinHelp(66687); }
void CMainFrame::OnHelpContents() { g_app.WinHelpInternal(0, HELP_TOC); }
void CMainFrame::OnHelpIndex() { g_app.WinHelp(0, HELP_FINDER); }
DWORD CMainFrame::FocusedPaneHelpContext()
{
  // in the order of the panes: Object, Data and Coordinates Manager, Layer
  // and Inset Manager, Property Inspector (its focused item's), Territory
  // Manager
  static const DWORD kPaneTopics[PaneCount] = {0x500AD, 0x500AF, 0x500B7, 0x500AB, 0x500CD, 0, 0x500BB};
  // Climbs from the focused window through its parents until one of them is a pane. The pane's own
  // topic comes before the one in the table. Zero, for focus outside the panes or a pane without
  // either topic, lets OnHelp try the prompt's topic and then the help finder.
  for (CWnd* w = CWnd::GetFocus(); w; w = w->GetParent())
    for (int p = 0; p < PaneCount; ++p)
      if (w == &m_panes[p]) {
        const DWORD own = m_contents[p] ? m_contents[p]->PaneHelpContext() : 0;
        return own ? own : kPaneTopics[p];
      }
  return 0;
}

void CMainFrame::OnHelp()
{
  // F1 in a docking pane asks for the pane's topic
  DWORD context = FocusedPaneHelpContext();
  if (!context)
    context = g_app.GetHelpPromptContext();
  if (context)
    g_app.WinHelp(context);
  else
    g_app.WinHelp(0, HELP_FINDER);
}
void CMainFrame::OnContextHelp() { EnterContextHelp(); }

// ---------------------------------------------------------------------------
// Menus
void CMainFrame::NameUserToolBarItems(CMenu* menu)
{
  // Steps through command ids, not positions, so deleting an item cannot upset the loop. A state
  // of -1 means that this popup does not hold the item. Items without a bar are removed; the
  // others get the bar's present name and a check mark when it is visible.
  for (UINT id = 1210; id <= 1219; ++id) {
    if (menu->GetMenuState(id, MF_BYCOMMAND) == UINT(-1))
      continue;
    CBCGPToolBar* bar = GetUserToolBarByIndex(int(id) - 1210);
    if (!bar) {
      menu->DeleteMenu(id, MF_BYCOMMAND);
      continue;
    }
    CString name;
    bar->GetWindowText(name);
    menu->ModifyMenu(id, MF_BYCOMMAND | (bar->IsVisible() ? MF_CHECKED : 0), id, name);
  }
}

void CMainFrame::OnActiveChildChanged()
{
  // Posted so that the menu is chosen after the change of windows is complete, when MDIGetActive
  // reports the new child.
  if (GetSafeHwnd())
    PostMessage(WM_LX_UPDATEFRAMEMENU, 0, 0);
}

LRESULT CMainFrame::OnUpdateFrameMenu(WPARAM, LPARAM)
{
  // a document window shows the menu of its document's template (the map's
  // 101, the worksheet's 102), the frame its own without one
  CMDIChildWnd* child = MDIGetActive();
  // The frame's own menu stands unless a better one really exists: the AfxHasMenu tests keep it
  // when a resource is absent. The menu bar is then rebuilt only if the choice differs from what
  // it shows, so switching between two maps changes nothing.
  UINT want = m_frameMenu;
  if (child && child->IsKindOf(RUNTIME_CLASS(CPlotFrame)) && AfxHasMenu(101)) {
    want = 101;
  } else if (CDocument* doc = child ? child->GetActiveDocument() : nullptr) {
    if (CDocTemplate* kind = doc->GetDocTemplate(); kind && AfxHasMenu(kind->m_nIDResource))
      want = kind->m_nIDResource;
  }
  if (!want || want == m_shownMenu || !m_menuBar.GetSafeHwnd())
    return 0;
  if (m_menu.LoadMenu(want)) {
    m_menuBar.CreateFromMenu(&m_menu);
    m_shownMenu = want;
  }
  return 0;
}

BOOL CMainFrame::OnShowPopupMenu(CMenu* popup)
{
  if (!popup)
    return TRUE;
  // Items that open a submenu are passed over, as they carry no command id of their own.
  auto holds = [popup](UINT id) {
    for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
      if (!popup->GetSubMenu(int(i)) && popup->GetMenuItemID(int(i)) == id)
        return true;
    return false;
  };
  // Item 1220 is a placeholder for the list of tool bars. The popup's items are replaced by those
  // of menu 121, and OnInitMenuPopup then sets their states. This must come before
  // NameUserToolBarItems, which works on the new items. In customize mode the placeholder stays.
  if (holds(1220) && !CBCGPToolBar::IsCustomizeMode()) {
    CMenu toolbars;
    if (toolbars.LoadMenu(121) && toolbars.GetSubMenu(0)) {
      popup->CopyFrom(*toolbars.GetSubMenu(0));
      OnInitMenuPopup(popup, 0, FALSE);
    }
  }
  NameUserToolBarItems(popup);
  ShowRecentFiles(popup);
  if (g_app.GetVersionedProfileInt(kSettings, "ShowDebugMenu", 0) != 0 && holds(57664)) {
    for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
      if (!popup->GetSubMenu(int(i)) && popup->GetMenuItemID(int(i)) == 57664) {
        auto* debug = new CMenu;
        debug->AppendMenu(MF_STRING, 1329, "Perform Test\tCtrl+Shift+T");
        popup->InsertMenu(i, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(debug), "&Debug Loxmere");
        // The loop has to end here: inserting at i moves item 57664 to i + 1, where the next round
        // would find it and insert again, without end.
        break;
      }
  }
  return TRUE;
}

void CMainFrame::ShowRecentFiles(CMenu* popup)
{
  auto recentItem = [popup](UINT i) {
    const UINT id = popup->GetSubMenu(int(i)) ? 0 : popup->GetMenuItemID(int(i));
    return id >= 57616 && id <= 57631;
  };
  int at = -1;
  for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
    if (recentItem(i)) {
      if (at < 0)
        at = int(i);
      // Stepping back makes the loop look at the same position again, where the next item now
      // stands. At position 0 the unsigned index wraps round and the loop's increment brings it
      // back to 0.
      popup->DeleteMenu(i--, MF_BYPOSITION);
    }
  // A popup with no item from the recent-file range has no place for the list and is left as it
  // is.
  if (at < 0)
    return;
  // the list as it is now (a new count in the Options sheet replaces it)
  const CMapRecentFileList* recent = g_app.GetRecentFileList();
  int shown = 0;
  // At most 16 entries, because the commands 57616 to 57631 hold no more. The number shown counts
  // only filled entries, while the command keeps the list index: with entry 1 empty, entry 2 is
  // shown as number 2 but has command 57618, from which OnRecentFile gets 2 again.
  for (int i = 0; recent && i < recent->GetSize() && i < 16; ++i) {
    if ((*recent)[i].IsEmpty())
      continue;
    CString text;
    text.Format("&%d %s", shown + 1, static_cast<const char*>(recent->GetDisplayName(i)));
    popup->InsertMenu(UINT(at + shown), MF_BYPOSITION | MF_STRING, 57616 + i, text);
    ++shown;
  }
  // The greyed item also keeps the place: the next opening of this popup finds it by its id and
  // puts the list there.
  if (shown == 0)
    popup->InsertMenu(UINT(at), MF_BYPOSITION | MF_STRING | MF_GRAYED, 57616, "Recent File");
}

LRESULT CMainFrame::OnInitMenuPopupMsg(WPARAM, LPARAM)
{
  // the menu prompt may use the whole status bar while the menu is open
  if (m_savedPane.width == -1 && m_menuTracking && m_statusBar.GetSafeHwnd() && m_statusBar.GetCount() > 0) {
    // A saved width of -1 means that nothing is saved. The test above thus lets only the first
    // popup of a menu session save the pane; a second one would save the widened values and the
    // real ones would be lost.
    m_statusBar.GetPaneInfo(0, m_savedPane.id, m_savedPane.style, m_savedPane.width);
    m_statusBar.SetPaneInfo(0, m_savedPane.id, SBPS_STRETCH | SBPS_NOBORDERS, 16384);
  }
  return 0;
}

LRESULT CMainFrame::OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
  const UINT flags = HIWORD(wParam);
  // Flags of 0xFFFF with a null menu handle are how Windows reports that the menu has closed. The
  // pane gets its saved values back, and the record is reset so that the next menu can save again.
  if (flags == 0xFFFF && lParam == 0) {
    if (m_savedPane.width != -1 && m_statusBar.GetSafeHwnd()) {
      m_statusBar.SetPaneInfo(0, m_savedPane.id, m_savedPane.style, m_savedPane.width);
      m_savedPane = SavedPane{};
    }
    m_menuTracking = 0;
    m_statusBar.SetPaneTextNow(0, m_statusBar.GetDefaultText());
  } else {
    m_menuTracking = 1;
    // the command's prompt: its string up to the line break
    const char* text = LoadStringText(int(LOWORD(wParam)));
    CString prompt = text ? text : "";
    // A command string may hold a prompt and a tool tip with a line break between them; the status
    // bar shows only the part before it. A command without a string gives an empty prompt.
    int nl = prompt.Find('\n');
    if (nl >= 0)
      prompt = prompt.Left(nl);
    if (m_statusBar.GetSafeHwnd())
      m_statusBar.SetPaneTextNow(0, prompt);
  }
  SetFocus();
  return 0;
}

// ---------------------------------------------------------------------------
// Mouse, context menus, DDE, palette
LRESULT CMainFrame::OnMouseActivate(WPARAM, LPARAM)
{
  // With no window of the program active, the click only brings the program forward:
  // MA_ACTIVATEANDEAT discards it, so it does not also press or draw something.
  if (!CWnd::GetActiveWindow()) {
    SetFocus();
    return MA_ACTIVATEANDEAT;
  }
  return Default();
}

LRESULT CMainFrame::OnContextMenu(WPARAM wParam, LPARAM lParam)
{
  CWnd* wnd = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
  if (wnd) {
    CString cls = wnd->GetWindowClassName();
    // A right click on a status bar or plain control bar ends here without a menu.
    if (cls.CompareNoCase("msctls_statusbar32") == 0 || cls.CompareNoCase("AfxControlBar") == 0 ||
        dynamic_cast<CBCGPStatusBar*>(wnd))
      return 0;
  }
  // over the bars and panes: the tool-bar menu
  if (wnd == this || dynamic_cast<CBCGPToolBar*>(wnd) || dynamic_cast<CBCGPDockingControlBar*>(wnd))
    SendMessage(BCGM_TOOLBARMENU, wParam, lParam);
  return Default();
}

bool CMainFrame::OnDDECommand(const char* command)
{
  // [open("path")]
  std::string c = command ? command : "";
  const std::string head = "[open(\"";
  // The shortest command accepted has the seven characters of the head and the three of the tail,
  // and the head may be in any case. For [open("a.map")] the path is a.map. [open("")] passes the
  // length test but is turned down below for its empty path.
  if (c.size() < head.size() + 3 || CString(c.substr(0, head.size()).c_str()).CompareNoCase(head.c_str()) != 0)
    return false;
  const size_t end = c.find("\")]", head.size());
  if (end == std::string::npos)
    return false;
  const std::string path = c.substr(head.size(), end - head.size());
  if (path.empty() || !m_pFiles)
    return false;
  return m_pFiles->OpenDocumentFile(path.c_str()) != nullptr;
}

LRESULT CMainFrame::OnDDEExecute(WPARAM wParam, LPARAM lParam)
{
  // lParam: the command text; wParam: the client window
  const char* command = reinterpret_cast<const char*>(lParam);
  if (!command)
    return 0;
  // Looks at no more than kMaxDDECommand characters, so a text without an end is not read any
  // further. Reaching the limit means that no terminator was found within it.
  const size_t length = strnlen(command, kMaxDDECommand);
  if (length >= size_t(kMaxDDECommand))
    return 0;  // too long: ignored, not acknowledged
  // Copied before the acknowledgement, because the client may release or reuse its text once it
  // has the answer.
  const std::string copy(command, length);
  if (CWnd* client = CWnd::FromHandle(reinterpret_cast<HWND>(wParam)))
    client->PostMessage(WM_DDE_ACK, reinterpret_cast<WPARAM>(GetSafeHwnd()), 0x8000);
  // A disabled frame usually has a modal dialog in front of it. The client has had its
  // acknowledgement, but no document is opened underneath the dialog.
  if (!IsWindowEnabled())
    return 0;
  OnDDECommand(copy.c_str());
  return 0;
}

LRESULT CMainFrame::OnQueryNewPalette(WPARAM, LPARAM)
{
  // no display of this system runs on a palette: nothing to realise
  return 0;
}

LRESULT CMainFrame::OnPaletteChanged(WPARAM wParam, LPARAM)
{
  CWnd* changer = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
  if (changer == this)
    return 0;
  return OnQueryNewPalette(0, 0);
}

// ---------------------------------------------------------------------------
// Keys ahead of the accelerators
bool CMainFrame::IsEditWindow(CWnd* wnd) const
{
  // Two tests because an edit control may be one of the program's CEdit objects or a plain system
  // control that only its window class gives away. Null is not an edit window.
  return wnd && (dynamic_cast<CEdit*>(wnd) || wnd->GetWindowClassName().CompareNoCase("Edit") == 0);
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message == WM_KEYDOWN) {
    CWnd* focus = CWnd::GetFocus();
    const bool edit = IsEditWindow(focus);
    const bool modifier = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0;
    // FALSE lets the key go on to the focused window; the accelerators do
    // not see it
    if (modifier && edit)
      return FALSE;
    // Escape is used up only if the inspector really had an edit to cancel; otherwise it goes on
    // to the base class as usual.
    if (pMsg->wParam == VK_ESCAPE && m_contents[PanePI]->CancelEditing())
      return TRUE;
    if (pMsg->wParam == VK_DELETE) {
      if (edit)
        return FALSE;
      // Delete pressed in the layer or inset tree belongs to that tree and must not become the
      // accelerator that acts on the map. The parents are searched too, since the focus may be in
      // a child window of the tree. Contents without a tree give null and are passed over.
      for (int pane : {PaneLayer, PaneInset}) {
        CWnd* tree = m_contents[pane]->GetKeyTree();
        for (CWnd* w = focus; tree && w; w = w->GetParent())
          if (w == tree)
            return FALSE;
      }
    }
  }
  return CBCGPMDIFrameWnd::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------
// Find history
CFindComboButton* CMainFrame::FindSearchByIdCombo(CBCGPToolBar** ppBar)
{
  // All tool bars are searched, not just the Find bar, because customizing can move the combo to
  // another one. The optional output gets the bar that holds it, or null when there is none.
  for (CBCGPToolBar* bar : GetToolBars())
    if (auto* combo = dynamic_cast<CFindComboButton*>(bar->GetComboButton(1161))) {
      if (ppBar)
        *ppBar = bar;
      return combo;
    }
  if (ppBar)
    *ppBar = nullptr;
  return nullptr;
}

void CMainFrame::LoadFindHistory()
{
  if (CFindComboButton* combo = FindSearchByIdCombo())
    combo->LoadHistory();
}

void CMainFrame::SaveFindHistory()
{
  if (CFindComboButton* combo = FindSearchByIdCombo())
    combo->SaveHistory();
}

// ---------------------------------------------------------------------------
void CMainFrame::ShowStatusBar(bool show)
{
  ShowControlBar(&m_statusBar, show, FALSE, FALSE);
  RecalcLayout();
}

void CMainFrame::StoreWindowSettings()
{
  WINDOWPLACEMENT placement;
  InitWindowPlacement(placement);
  // a maximised frame stays maximised, with its normal rectangle kept
  RECT r;
  GetNormalFrameRect(&r);
  placement.rcNormalPosition = r;
  // The show state and the normal rectangle are stored separately, so a frame closed while
  // maximised opens maximised and can still be restored to its former size. A minimised frame is
  // stored as normal.
  const bool maximised = IsFrameMaximized();
  placement.showCmd = maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement.flags = maximised ? WPF_RESTORETOMAXIMIZED : 0;
  WriteWindowPlacement(placement, "MainWindowPos");
  RECT c;
  GetClientRect(&c);
  CString text;
  text.Format("%d,%d,%d,%d", int(c.left), int(c.top), int(c.right), int(c.bottom));
  g_app.WriteVersionedProfileString(kSettings, "MainWindowRect", text);
  for (CPaneContents* contents : m_contents)
    if (contents)
      contents->SaveSettings();
}

void CMainFrame::OnClose()
{
  // Every document is asked about before anything is stored or closed, so a cancel at any of them
  // leaves the program as it was, apart from documents already saved.
  if (m_pFiles) {
    for (CDocument* doc : m_pFiles->Documents())
      if (!m_pFiles->SaveModified(doc))
        return;  // the user cancelled: the frame stays open
  }
  // Runs started by another program skip this block and leave the user's stored window, layout and
  // search history alone.
  if (!g_app.m_cmdInfo.m_bRunEmbedded && !g_app.m_cmdInfo.m_bRunAutomated) {
    // Without an active document window there is no state to read, and the earlier choice is kept.
    if (MDIGetActive())
      g_app.m_maxView.Set(IsActiveChildMaximized() != 0);
    StoreWindowSettings();
    SaveFindHistory();
    if (g_pWorkspace)
      g_pWorkspace->SaveState(this);
    // the user is done: the Application object no longer keeps the server up
    if (g_app.m_startupSteps.releaseAutomationLock)
      g_app.m_startupSteps.releaseAutomationLock();
  }
  // The default handling closes the window, so it comes last: everything above still needs the
  // frame, its bars and its panes.
  Default();
}

void ShowMainWindow(CMainFrame* frame, int showCommand)
{
  WINDOWPLACEMENT placement;
  InitWindowPlacement(placement);
  if (ReadWindowPlacement(placement, "MainWindowPos")) {
    // A stored minimised state is opened as normal, so the program does not start out of sight. A
    // special request by the caller then overrides the stored state: a stored maximised frame
    // stays maximised for SW_SHOWNORMAL but starts hidden for SW_HIDE.
    if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE)
      placement.showCmd = SW_SHOWNORMAL;
    if (showCommand != SW_SHOWNORMAL && showCommand != SW_SHOWDEFAULT)
      placement.showCmd = UINT(showCommand);
    const RECT& r = placement.rcNormalPosition;
    if (r.right > r.left && r.bottom > r.top)
      frame->MoveWindow(&r);
    frame->ShowWindow(int(placement.showCmd));
  } else {
    // A first run: the normal rectangle is one where every tool bar of the
    // first layout is whole (1280 x 800, the work area when that is smaller),
    // in the middle of the work area.
    RECT area{0, 0, 0, 0};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0) && area.right > area.left && area.bottom > area.top) {
      // On a work area of 1920 by 1040 the size stays 1280 by 800 and the corner lands at 320,
      // 120. On one of 1024 by 768 the size shrinks to fit and the corner is that of the work
      // area.
      const LONG cx = std::min<LONG>(kFirstFrameWidth, area.right - area.left);
      const LONG cy = std::min<LONG>(kFirstFrameHeight, area.bottom - area.top);
      const LONG x = area.left + (area.right - area.left - cx) / 2;
      const LONG y = area.top + (area.bottom - area.top - cy) / 2;
      frame->MoveWindow(int(x), int(y), int(cx), int(cy));
    }
    // Unless the frame is to stay hidden, a first run opens maximised; the rectangle set above is
    // what it returns to when restored.
    frame->ShowWindow(showCommand == 0 ? SW_HIDE : SW_SHOWMAXIMIZED);
  }
  // the panes get their sizes once the frame has its own
  frame->ApplyInitialPaneSizes();
}

namespace {
int g_appCursor = 0;
}

// The choice is remembered: -1 applies the last cursor again without changing it, 0 goes back to
// the arrow, and any other number names one of the program's cursors. The result tells whether
// such a cursor is set (1) or the arrow (0).
int SetAppCursor(int cursorId)
{
  if (cursorId != -1)
    g_appCursor = cursorId;
  if (g_appCursor == 0) {
    SetCursor(LoadCursor(nullptr, UINT(IDC_ARROW)));
    return 0;
  }
  // any instance handle names the program's own cursor resources
  static int resources;
  SetCursor(LoadCursor(reinterpret_cast<HINSTANCE>(&resources), UINT(g_appCursor)));
  return 1;
}

namespace {
// The document the document commands work on, with the commands of its
// kind: the active window's (a map or a worksheet); with no document window
// active, the map made or opened last.
struct CommandTarget {
  // Both pointers are set together or both are null, so the callers test doc alone before they use
  // files.
  CAppFileCommands* files = nullptr;
  CDocument* doc = nullptr;
};
CommandTarget CommandDocument(CAppFileCommands* maps, CDocument* active)
{
  if (!maps)
    return {};
  for (CAppFileCommands* files : {maps, maps->GetWorksheetCommands()}) {
    if (!files)
      continue;
    for (CDocument* doc : files->Documents())
      if (doc == active)
        return {files, doc};
  }
  // An active document found in neither list gives no target. Falling through to the last map here
  // would save or close a document other than the one in front of the user.
  if (active)
    return {};
  std::vector<CDocument*> docs = maps->Documents();
  return docs.empty() ? CommandTarget{} : CommandTarget{maps, docs.back()};
}
}  // namespace

void CMainFrame::OnFileNew()
{
  if (m_pFiles)
    m_pFiles->FileNew();
}
void CMainFrame::OnFileOpen()
{
  // The worksheet gets the first chance at the command with the active document; only if it
  // declines does the general file dialog run.
  if (RunWorksheetOpenCommand(GetActiveDocument()))
    return;
  if (m_pFiles)
    m_pFiles->OnFileOpen();
}
void CMainFrame::OnFileClose()
{
  // as the window's close button does (a linked worksheet may stay open)
  if (CommandTarget t = CommandDocument(m_pFiles, GetActiveDocument()); t.doc)
    t.files->RequestClose(t.doc);
}
void CMainFrame::OnFileSave()
{
  if (CommandTarget t = CommandDocument(m_pFiles, GetActiveDocument()); t.doc)
    t.files->FileSave(t.doc);
}
void CMainFrame::OnFileSaveAs()
{
  if (CommandTarget t = CommandDocument(m_pFiles, GetActiveDocument()); t.doc)
    t.files->FileSaveAs(t.doc);
}
// Another window on the active document (a map or a worksheet).
void CMainFrame::OnWindowNew()
{
  // Unlike Save and Close, this does not fall back on the last map: without an active document
  // nothing happens, and OnUpdateWindowNew greys the command by the same rule.
  if (CDocument* active = GetActiveDocument())
    if (CommandTarget t = CommandDocument(m_pFiles, active); t.doc)
      t.files->NewWindow(t.doc);
}
void CMainFrame::OnUpdateWindowNew(CCmdUI* pCmdUI)
{
  CDocument* active = GetActiveDocument();
  pCmdUI->Enable(active && CommandDocument(m_pFiles, active).doc);
}
void CMainFrame::OnCloseAll()
{
  if (m_pFiles)
    m_pFiles->CloseAll();
}
void CMainFrame::OnUpdateRecentFile(CCmdUI* pCmdUI)
{
  // "Recent File" stands greyed while the list holds nothing
  const CMapRecentFileList* recent = g_app.GetRecentFileList();
  const int index = int(pCmdUI->m_nID) - 57616;
  // The order of the tests matters: the list must exist and the index lie inside it before the
  // entry is read.
  pCmdUI->Enable(recent && index < recent->GetSize() && !(*recent)[index].IsEmpty());
}

void CMainFrame::OnRecentFile(UINT id)
{
  if (m_pFiles)
    m_pFiles->OpenRecentFile(int(id - 57616));
}

LRESULT CMainFrame::OnRenderFormat(WPARAM format, LPARAM)
{
  // Windows sends this message to the clipboard's owner when somebody asks for a format that was
  // promised but not yet supplied, so the worksheet data is produced only on demand.
  RenderWksClipboardFormat(static_cast<unsigned>(format));
  return 0;
}

LRESULT CMainFrame::OnRenderAllFormats(WPARAM, LPARAM)
{
  // Sent before the clipboard's owner window is destroyed: the formats still owed are supplied
  // now, so that copied data can be pasted after the program has ended.
  RenderAllWksClipboardFormats();
  return 0;
}
