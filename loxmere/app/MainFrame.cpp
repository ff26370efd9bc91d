#include "app/MainFrame.h"

#include "app/DocTemplates.h"
#include "base/DataFiles.h"
#include "base/Utilities.h"
#include "shell/MapApp.h"
#include "shell/Messages.h"

IMPLEMENT_DYNAMIC(CMainFrame, CBCGPMDIFrameWnd)

namespace {
const char kSettings[] = "Settings";

const MainPaneInfo kPanes[PaneCount] = {
    {173, "Object Manager", 300, 120, 0x50008200, "ShowObjectManager", "ObjectManagerActive", 1040},
    {175, "Data Manager", 280, 400, 0x50001400, "ShowDataManager", "DataManagerActive", 1039},
    {183, "Coordinates Manager", 280, 400, 0x50001400, "ShowCoordManager", "CoordManagerActive", 1187},
    {171, "Layer Manager", 280, 100, 0x50001400, "ShowLayerManager", "LayerManagerActive", 1038},
    {205, "Inset Manager", 280, 100, 0x50001400, "ShowInsetManager", "InsetManagerActive", 1296},
    {182, "Property Inspector", 280, 400, 0x50001400, "ShowPI", "PIActive", 1048},
    {187, "Territory Manager", 300, 120, 0x50001400, "ShowTerManager", "TerManagerActive", 1202},
};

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

bool RepaintsAtOnce(int pane)
{
  return pane == PaneData || pane == PaneCoord || pane == PaneObject || pane == PaneTerritory;
}
}  // namespace

const MainPaneInfo& GetMainPaneInfo(int pane) { return kPanes[pane]; }
const MainToolBarInfo& GetMainToolBarInfo(int index) { return kToolBars[index]; }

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
ON_REGISTERED_MESSAGE(BCGM_ON_PRESS_CLOSE_BUTTON, OnPressCloseButton)
ON_MESSAGE(WM_STARTUP_DONE, OnStartupDone)
ON_WM_CLOSE()
ON_COMMAND(57600, OnFileNew)
ON_COMMAND(57601, OnFileOpen)
ON_COMMAND(57602, OnFileClose)
ON_COMMAND(57603, OnFileSave)
ON_COMMAND(57604, OnFileSaveAs)
ON_COMMAND(1007, OnCloseAll)
ON_COMMAND_RANGE(57616, 57631, OnRecentFile)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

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
    if (std::sscanf(rectText, "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
      MoveWindow(l, t, r - l, b - t);
  }

  const UINT indicators[] = {ID_SEPARATOR, 0, 0, 0};
  if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 4)) {
    SET_ERRLOC();
    ReportError(5020);
    return FALSE;
  }
  m_statusBar.SetPaneStyle(0, SBPS_STRETCH);

  CString userImages;
  if (!FindDataFileString("UserImages.bmp", userImages, false)) {
    SET_ERRLOC();
    ReportError(5015, "UserImages.bmp");
  }

  EnableDocking(CBRS_ALIGN_ANY);
  if (!m_menuBar.Create(this, 0x50402808))
    return FALSE;
  if (m_menu.LoadMenu(nIDResource))
    m_menuBar.CreateFromMenu(&m_menu);
  m_menuBar.SetBarStyle(m_menuBar.GetBarStyle() | 0x3c);
  m_menuBar.EnableDocking(CBRS_ALIGN_ANY);

  for (int i = 0; i < kToolBarCount; ++i) {
    const MainToolBarInfo& info = kToolBars[i];
    CBCGPToolBar& bar = m_toolBars[i];
    DWORD style = info.resource == 164 ? 0x50002800 : 0x50002808;
    if (!bar.Create(this, style, info.id))
      return FALSE;
    const std::vector<Button>& buttons = ToolBarButtons(info.resource);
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
  }

  for (int i = 0; i < PaneCount; ++i) {
    const MainPaneInfo& info = kPanes[i];
    if (!m_panes[i].Create(info.title, this, CRect(0, 0, info.width, info.height), TRUE, info.id, info.style, 32,
                           15))
      return FALSE;
    m_panes[i].SetBarStyle(m_panes[i].GetBarStyle() | 0x3c);
    m_panes[i].EnableDocking(CBRS_ALIGN_ANY);
  }

  MakeInitialLayout();
  InitUserToolbars(nullptr, 59432, 59441);
  EnableMDITabs(g_app.GetVersionedProfileInt(kSettings, "MDITabs", 1) != 0);
  SetWindowText(g_productTitle ? g_productTitle : "Loxmere");

  // Panes closed or hidden in an earlier run stay so.
  for (int i = 0; i < PaneCount; ++i)
    if (GetPaneShowValue(i) != PaneShown)
      m_panes[i].ShowControlBar(FALSE, FALSE, FALSE);
  RecalcLayout();
  return TRUE;
}

void CMainFrame::MakeInitialLayout()
{
  DockControlBar(&m_menuBar, CBRS_ALIGN_TOP);
  // Row one: Standard, Drawings, New Boundaries; row two: Data, Find, Map,
  // Map Accessories; View at the left edge.
  for (int i : {0, 1, 2, 6, 7, 3, 4})
    DockControlBar(&m_toolBars[i], CBRS_ALIGN_TOP);
  DockControlBar(&m_toolBars[5], CBRS_ALIGN_LEFT);

  DockControlBar(&m_panes[PaneObject], CBRS_ALIGN_BOTTOM);
  m_panes[PaneTerritory].AttachToTabWnd(&m_panes[PaneObject], 0, FALSE);
  DockControlBar(&m_panes[PanePI], CBRS_ALIGN_LEFT);
  DockControlBar(&m_panes[PaneLayer], CBRS_ALIGN_LEFT);
  m_panes[PaneLayer].DockToWindow(&m_panes[PanePI], CBRS_ALIGN_TOP);
  m_panes[PaneInset].AttachToTabWnd(&m_panes[PaneLayer], 0, FALSE);
  m_panes[PaneCoord].AttachToTabWnd(&m_panes[PanePI], 0, FALSE);
  m_panes[PaneData].AttachToTabWnd(&m_panes[PanePI], 0, FALSE);
}

int CMainFrame::GetPaneShowValue(int pane)
{
  return int(g_app.GetVersionedProfileInt(kSettings, kPanes[pane].showKey, PaneShown));
}

void CMainFrame::SetPaneShowValue(int pane, int value)
{
  g_app.WriteVersionedProfileInt(kSettings, kPanes[pane].showKey, value);
}

void CMainFrame::NormalizePaneSettings()
{
  for (int i = 0; i < PaneCount; ++i)
    if (GetPaneShowValue(i) == PaneHiddenByToggle)
      SetPaneShowValue(i, PaneClosed);
}

void CMainFrame::TogglePane(int pane)
{
  CBCGPDockingControlBar& bar = m_panes[pane];
  if (GetPaneShowValue(pane) == PaneShown) {
    SetPaneShowValue(pane, PaneClosed);
    if (bar.IsVisible())
      bar.ShowControlBar(FALSE, FALSE, FALSE);
  } else {
    SetPaneShowValue(pane, PaneShown);
    if (!bar.IsVisible())
      bar.ShowControlBar(TRUE, FALSE, TRUE);
    NormalizePaneSettings();
    if (RepaintsAtOnce(pane))
      bar.UpdateWindow();
  }
  RecalcLayout();
}

void CMainFrame::ToggleAllManagers()
{
  int values[PaneCount];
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
  if (allClosed)
    for (int& v : values)
      v = PaneHiddenByToggle;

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
  for (int pane : kToggleOrder)
    if (values[pane] == PaneShown &&
        g_app.GetVersionedProfileInt(kSettings, kPanes[pane].activeKey, 0) != 0)
      m_panes[pane].ActivateTab();
  RecalcLayout();
}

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

LRESULT CMainFrame::OnStartupDone(WPARAM, LPARAM) { return 0; }

void CMainFrame::SetMDITabs(bool on) { EnableMDITabs(on); }

void CMainFrame::ShowStatusBar(bool show)
{
  ShowControlBar(&m_statusBar, show, FALSE, FALSE);
  RecalcLayout();
}

void CMainFrame::StoreWindowSettings()
{
  WINDOWPLACEMENT placement;
  InitWindowPlacement(placement);
  RECT r;
  GetWindowRect(&r);
  placement.rcNormalPosition = r;
  placement.showCmd = SW_SHOWNORMAL;
  WriteWindowPlacement(placement, "MainWindowPos");
  RECT c;
  GetClientRect(&c);
  CString text;
  text.Format("%d,%d,%d,%d", int(c.left), int(c.top), int(c.right), int(c.bottom));
  g_app.WriteVersionedProfileString(kSettings, "MainWindowRect", text);
}

void CMainFrame::OnClose()
{
  if (m_pFiles) {
    for (CDocument* doc : m_pFiles->Documents())
      if (!m_pFiles->SaveModified(doc))
        return;  // the user cancelled: the frame stays open
  }
  if (!g_app.m_cmdInfo.m_bRunEmbedded && !g_app.m_cmdInfo.m_bRunAutomated)
    StoreWindowSettings();
  Default();
}

void ShowMainWindow(CMainFrame* frame, int showCommand)
{
  WINDOWPLACEMENT placement;
  InitWindowPlacement(placement);
  if (ReadWindowPlacement(placement, "MainWindowPos")) {
    if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE)
      placement.showCmd = SW_SHOWNORMAL;
    if (showCommand != SW_SHOWNORMAL && showCommand != SW_SHOWDEFAULT)
      placement.showCmd = UINT(showCommand);
    const RECT& r = placement.rcNormalPosition;
    if (r.right > r.left && r.bottom > r.top)
      frame->MoveWindow(&r);
    frame->ShowWindow(int(placement.showCmd));
    return;
  }
  frame->ShowWindow(showCommand == 0 ? SW_HIDE : SW_SHOWMAXIMIZED);
}

namespace {
// The document the document commands work on: the active window's, else the
// one made or opened last.
CDocument* CommandDocument(CAppFileCommands* files, CDocument* active)
{
  if (!files)
    return nullptr;
  std::vector<CDocument*> docs = files->Documents();
  for (CDocument* doc : docs)
    if (doc == active)
      return doc;
  return docs.empty() ? nullptr : docs.back();
}
}  // namespace

void CMainFrame::OnFileNew()
{
  if (m_pFiles)
    m_pFiles->FileNew();
}
void CMainFrame::OnFileOpen()
{
  if (m_pFiles)
    m_pFiles->OnFileOpen();
}
void CMainFrame::OnFileClose()
{
  if (CDocument* doc = CommandDocument(m_pFiles, GetActiveDocument()))
    m_pFiles->CloseDocument(doc);
}
void CMainFrame::OnFileSave()
{
  if (CDocument* doc = CommandDocument(m_pFiles, GetActiveDocument()))
    m_pFiles->FileSave(doc);
}
void CMainFrame::OnFileSaveAs()
{
  if (CDocument* doc = CommandDocument(m_pFiles, GetActiveDocument()))
    m_pFiles->FileSaveAs(doc);
}
void CMainFrame::OnCloseAll()
{
  if (m_pFiles)
    m_pFiles->CloseAll();
}
void CMainFrame::OnRecentFile(UINT id)
{
  if (m_pFiles)
    m_pFiles->OpenRecentFile(int(id - 57616));
}
