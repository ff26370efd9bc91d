/*
 * Lets the user pick a county street file, the part of it to load, the street attributes and the
 * road class styles, and leaves the choices in the dialog's public members. OnInitDialog fills the
 * controls from those members and ends by choosing the first county, which fetches its (ZIP, town)
 * pairs and lists them as towns or ZIP codes. Changes of county or of the two load combos refill
 * that list, and OnOK reduces the pairs to the selected rows. Confirmed style edits go straight
 * into the vector behind m_styles, so cancelling the dialog does not take them back.
 */
#include "geocoding/StreetMapOptionsDlg.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <strings.h>

#include "afx/Controls.h"
#include "afx/ListCellPainter.h"
#include "vazudur2/Gdi.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "attributes/SamplePainters.h"
#include "afx/WinDefs.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeMatch.h"
#include "win/messages.h"

namespace fs = std::filesystem;

// The position of a text is the value kept in m_idFields, so the order must agree with the choice
// numbers of FormatStreetIDFields; 6 (None) falls under its "else empty".
const char* const kStreetAttributeNames[7] = {
    "Street name", "Street type", "Odd street number range", "Even street number range",
    "ZIP code for odd street number", "ZIP code for even street number", "None",
};

namespace {
enum : int {
  // IDC_IDS is the first of five consecutive combo ids: the loops add 0 to 4 and so reach 2120 to
  // 2124.
  IDC_IDS = 2120, IDC_ROADS = 2127, IDC_PORTION = 2128, IDC_COUNTIES = 2155, IDC_BY = 2158, IDC_BY_LABEL = 2159,
  IDC_LOAD = 2161,
};
// The cast is unchecked, so the id must belong to a combo box of the dialog.
CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }
CListCtrl* List(CWnd* d, int id) { return static_cast<CListCtrl*>(d->GetDlgItem(id)); }
}  // namespace

StreetMapOptionsDlg::StreetMapOptionsDlg(CWnd* parent) : CLXDialog(613, parent) {}

void StreetMapOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  // Each list is bound only while it has no window yet, so a repeated data exchange leaves the
  // binding alone.
  if (!m_countyList.GetSafeHwnd()) DDX_Control(pDX, IDC_COUNTIES, m_countyList);
  if (!m_roadList.GetSafeHwnd()) DDX_Control(pDX, IDC_ROADS, m_roadList);
}

BEGIN_MESSAGE_MAP(CRoadStyleList, CEditListCtrl)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CRoadStyleList::OnLButtonDblClk(UINT nFlags, POINT point) {
  int column = 0;
  const int row = HitTestCell(point, column);
  // A negative row means that no cell was hit. m_owner is set in OnInitDialog; a double click on
  // the name column (0) changes nothing.
  if (row < 0 || !m_owner) return;
  if (column == 1)
    m_owner->EditRoadLine(row);
  else if (column == 2)
    m_owner->EditRoadFont(row);
}

namespace {

// A white 32-bit cell into which the samples are drawn, read back top down.
class SampleCell {
public:
  SampleCell(int w, int h) : m_w(w), m_h(h) {
    m_dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // A positive height makes the bitmap bottom up: the first row in memory is the lowest one of
    // the picture. At 32 bits a pixel the rows need no padding, so Read can index them by width
    // alone.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
    if (m_bits) std::memset(m_bits, 0xFF, static_cast<size_t>(w) * h * 4);
  }
  ~SampleCell() {
    // The bitmap has to leave the device context before it is deleted, as GDI does not delete a
    // bitmap that is still selected; hence this order.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  HDC dc() const { return m_dc; }
  bool Read(std::vector<uint32_t>& pixels) const {
    // Without a bitmap there are no pixels to return, and the failure goes on to the caller of
    // PaintRoadCell.
    if (!m_bits) return false;
    pixels.resize(static_cast<size_t>(m_w) * m_h);
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) {
        // Flips the rows: with a height of 10, output row 0 comes from stored row 9.
        const auto* p = static_cast<const unsigned char*>(m_bits) + (static_cast<size_t>(m_h - 1 - y) * m_w + x) * 4;
        // The bytes lie in memory as blue, green, red and an unused fourth. Bytes 0x10, 0x20, 0x30
        // become 0x00302010.
        pixels[static_cast<size_t>(y) * m_w + x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
    return true;
  }

private:
  int m_w, m_h;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  void* m_bits = nullptr;
};

}  // namespace

bool StreetMapOptionsDlg::PaintRoadCell(int row, int column, int width, int height,
                                        std::vector<uint32_t>& pixels) const {
  // The size is checked before a SampleCell is built, since its bitmap and buffer need positive
  // dimensions.
  if (!m_styles || row < 0 || row >= static_cast<int>(m_styles->size()) || width <= 0 || height <= 0 ||
      (column != 1 && column != 2))
    return false;
  const RoadClassStyle& style = (*m_styles)[static_cast<size_t>(row)];
  SampleCell cell(width, height);
  const RECT r{0, 0, width, height};
  if (column == 1) {
    DrawLineBundleSample(cell.dc(), r, &style.line, nullptr, true);
  } else {
    // DrawFontSample takes a pointer to a modifiable font, while the style is const here, so it
    // gets a copy.
    FONTBUNDLE font = style.font;
    DrawFontSample(cell.dc(), r, &font, "Font");
  }
  return cell.Read(pixels);
}

bool StreetMapOptionsDlg::EditRoadLine(int row) {
  if (!m_styles || row < 0 || row >= static_cast<int>(m_styles->size())) return false;
  // The editor works on a copy, which is stored only after it was confirmed; a cancelled edit
  // leaves the class as it was.
  LINEBUNDLE line = (*m_styles)[static_cast<size_t>(row)].line;
  if (!EditLineAttributes(&line, nullptr, this)) return false;
  (*m_styles)[static_cast<size_t>(row)].line = line;
  m_roadList.Invalidate();
  return true;
}

bool StreetMapOptionsDlg::EditRoadFont(int row) {
  if (!m_styles || row < 0 || row >= static_cast<int>(m_styles->size())) return false;
  FONTBUNDLE font = (*m_styles)[static_cast<size_t>(row)].font;
  if (!EditFontAttributes(&font, nullptr, false, false, this)) return false;
  (*m_styles)[static_cast<size_t>(row)].font = font;
  m_roadList.Invalidate();
  return true;
}

bool StreetMapOptionsDlg::EditAllRoadLines() {
  if (!m_styles || m_styles->empty()) return false;
  // The first class supplies the starting values of the editor. Once confirmed, the result
  // replaces the line of all classes, including those that differed before.
  LINEBUNDLE line = m_styles->front().line;
  if (!EditLineAttributes(&line, nullptr, this)) return false;
  for (RoadClassStyle& s : *m_styles) s.line = line;
  m_roadList.Invalidate();
  return true;
}

bool StreetMapOptionsDlg::EditAllRoadFonts() {
  if (!m_styles || m_styles->empty()) return false;
  FONTBUNDLE font = m_styles->front().font;
  if (!EditFontAttributes(&font, nullptr, false, false, this)) return false;
  for (RoadClassStyle& s : *m_styles) s.font = font;
  m_roadList.Invalidate();
  return true;
}

BOOL StreetMapOptionsDlg::OnInitDialog() {
  CLXDialog::OnInitDialog();
  for (int i = 0; i < 5; ++i) {
    CComboBox* c = Combo(this, IDC_IDS + i);
    for (const char* n : kStreetAttributeNames) c->AddString(n);
    // The clamp keeps a value from outside within the seven entries: 9 selects "None", -1 selects
    // "Street name".
    c->SetCurSel(std::clamp(m_idFields[i], 0, 6));
  }
  Combo(this, IDC_LOAD)->AddString("Entire county");
  Combo(this, IDC_LOAD)->AddString("A portion of county");
  Combo(this, IDC_LOAD)->SetCurSel(m_loadPart ? 1 : 0);
  Combo(this, IDC_BY)->AddString("Towns");
  Combo(this, IDC_BY)->AddString("ZIP codes");
  // The combo index is the reverse of the member: m_byTowns 1 selects entry 0 (Towns), 0 selects
  // entry 1. OnOK converts it back the same way.
  Combo(this, IDC_BY)->SetCurSel(m_byTowns ? 0 : 1);
  // Reads the selection of IDC_LOAD, so it has to follow the SetCurSel above.
  EnableControls();
  // The road classes: the name, the line sample and "Font" in the font.
  CRoadStyleList* roads = &m_roadList;
  roads->m_owner = this;
  roads->SetExtendedStyle(roads->GetExtendedStyle() | LVS_EX_GRIDLINES);
  const char* roadColumns[] = {"Road Type", "Line", "Font"};
  int roadWidths[] = {12, 12, 8};
  roads->InsertColumns(roadColumns, roadWidths, 3);
  // Rows are added in the order of the vector, because painting and editing use the row number
  // directly as index into m_styles.
  if (m_styles)
    for (size_t i = 0; i < m_styles->size(); ++i) roads->InsertItem(static_cast<int>(i), (*m_styles)[i].name);
  SetListCellPainter(roads, [this](int item, int subItem, int width, int height, std::vector<uint32_t>& pixels) {
    return PaintRoadCell(item, subItem, width, height, pixels);
  });
  // The counties: every street file of the folder.
  const char* columns[] = {"County", "State", "FIPS", "Filename"};
  int widths[] = {18, 11, 6, 11};
  m_countyList.InsertColumns(columns, widths, 4);
  m_counties.clear();
  std::string folder = ToPlatformPath(m_streetFolder);
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing: the loop then ends and
  // the county list has no rows from it. An empty folder name means the current directory.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    if (strcasecmp(ext.c_str(), ".str") == 0) files.push_back(it->path().filename().string());
  }
  // A directory is read in no particular order; sorting gives the counties a stable sequence.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    StreetFileHandle h;
    StreetFileHeader header;
    // A file that cannot be opened ends the listing; the counties read before it stay.
    if (!OpenStreetFile(WithTrailingSeparator(folder) + f, h, &header)) break;  // reported there
    m_counties.push_back({header.countyName, header.stateName, header.countyCode, f});
  }
  for (size_t i = 0; i < m_counties.size(); ++i) {
    LVITEM item{};
    m_countyList.AddRow4(item, m_counties[i].county.c_str(), m_counties[i].state.c_str(),
                         m_counties[i].fips.c_str(), m_counties[i].file.c_str(), static_cast<int>(i));
  }
  // With no county found, row 0 is out of range and m_streetFile becomes the bare folder.
  ChooseCounty(0);
  return TRUE;
}

void StreetMapOptionsDlg::ChooseCounty(int row) {
  if (row < 0 || row >= static_cast<int>(m_counties.size())) {
    m_streetFile = WithTrailingSeparator(m_streetFolder);
    return;
  }
  m_countyList.SetMarkedRow(row);
  m_countyCode = m_counties[row].fips;
  m_streetFile = WithTrailingSeparator(m_streetFolder) + m_counties[row].file;
  std::vector<StringPair> pairs;
  // The pairs are replaced only when the lookup yields some for this county code.
  if (FindZipLookupRows(&pairs, m_countyCode, nullptr) && !pairs.empty()) {
    m_pairs = pairs;
    FillPortion();
  }
}

void StreetMapOptionsDlg::FillPortion() {
  CListCtrl* list = List(this, IDC_PORTION);
  list->DeleteAllItems();
  while (list->GetColumnCount() > 0) list->DeleteColumn(0);
  bool towns = Combo(this, IDC_BY)->GetCurSel() == 0;
  list->InsertColumn(0, towns ? "Towns" : "ZIP Codes", LVCFMT_LEFT, 30 * 7, 0);
  std::vector<std::string> items;
  if (towns) {
    for (const StringPair& p : m_pairs) {
      // Keeps the towns sorted and unique without regard to case, the first spelling winning:
      // Troy, Avon, TROY gives Avon, Troy.
      auto it = std::lower_bound(items.begin(), items.end(), p.second,
                                 [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
      if (it == items.end() || CompareNoCase(*it, p.second) != 0) items.insert(it, p.second);
    }
  } else {
    for (const StringPair& p : m_pairs) items.push_back(p.first);
  }
  for (size_t i = 0; i < items.size(); ++i) list->InsertItem(static_cast<int>(i), items[i].c_str());
  // A portion starts with its first row selected, so OK has something to take even if the user
  // picks nothing.
  if (Combo(this, IDC_LOAD)->GetCurSel() == 1 && !items.empty()) list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
}

void StreetMapOptionsDlg::EnableControls() {
  bool portion = Combo(this, IDC_LOAD)->GetCurSel() == 1;
  for (int id : {IDC_BY_LABEL, IDC_BY, IDC_PORTION}) GetDlgItem(id)->EnableWindow(portion);
}

BOOL StreetMapOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == IDC_LOAD) {
    EnableControls();
    // The refill also resets the selection: the first row for a portion, none for the entire
    // county.
    FillPortion();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_BY) {
    FillPortion();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

BOOL StreetMapOptionsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && static_cast<int>(hdr->idFrom) == IDC_ROADS && hdr->code == LVN_COLUMNCLICK) {
    const int column = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
    // A click on a column header applies to all road types, unlike the double click on a cell,
    // which edits one.
    if (column == 1)
      EditAllRoadLines();
    else if (column == 2)
      EditAllRoadFonts();
    return TRUE;
  }
  if (hdr && static_cast<int>(hdr->idFrom) == IDC_COUNTIES && hdr->code == NM_CLICK) {
    int row = m_countyList.GetNextItem(-1, LVNI_SELECTED);
    // A click beside the rows can leave nothing selected; the current county then stays.
    if (row >= 0) ChooseCounty(row);
  }
  return CLXDialog::OnNotify(wParam, lParam, pResult);
}

void StreetMapOptionsDlg::OnOK() {
  for (int i = 0; i < 5; ++i) m_idFields[i] = Combo(this, IDC_IDS + i)->GetCurSel();
  m_loadPart = Combo(this, IDC_LOAD)->GetCurSel() == 1 ? 1 : 0;
  m_byTowns = Combo(this, IDC_BY)->GetCurSel() == 0 ? 1 : 0;
  CListCtrl* list = List(this, IDC_PORTION);
  std::vector<StringPair> chosen;
  // The rows hold only texts, so the selected ones are matched against m_pairs again, by town or
  // by ZIP code as the combo says. m_pairs must stay complete until the loop is done.
  for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list->GetNextItem(i, LVNI_SELECTED))
    FilterStringPairs(m_pairs, m_byTowns != 0, list->GetItemText(i, 0).GetString(), chosen);
  if (m_loadPart && chosen.empty()) return;  // a portion needs a town or ZIP code
  m_pairs = chosen;
  CLXDialog::OnOK();
}
