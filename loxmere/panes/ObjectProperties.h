// The descriptive attributes of map objects: the PID and SID (the texts of
// their ID labels), Attribute 1, Attribute 2 and the hyperlink. The object
// properties sheet with its description page, "Assign Attributes to
// Selected Objects" (numbered values for many objects) and "Redefine
// Attributes" (copy, swap or clear them, or fill them from worksheet
// columns).
#pragma once

#include <memory>

#include <array>

#include "afx/CString.h"
#include "afx/PropSheet.h"
#include "attributes/AttributePages.h"
#include "attributes/DialogBases.h"
#include "attributes/MarkerFontEdits.h"
#include "inspector/LabelPositionPage.h"

class CPlotDoc;
class DisplayObject;
class PlotLayer;

// Attribute kinds of both assignment dialogs.
enum AttributeKind { AttrPID = 0, AttrSID = 1, AttrAttrib1 = 2, AttrAttrib2 = 3, AttrHyperlink = 4, AttrKindCount = 5 };
const char* AttributeKindName(int kind);
// An object's attribute of a kind (the label's text for PID and SID).
CString GetObjectAttribute(DisplayObject* object, int kind);
// Writes one attribute: PID and SID through the ID labels (an empty value
// removes the label), the strings only when they change, recorded for
// undo. The area touched joins *dirty. True when it changed.
bool RedefineAttribute(PlotLayer* layer, DisplayObject* object, const char* value, int kind, RECT* dirty);

// --- Multi-assign --------------------------------------------------------------
struct AttributeAssignSpec {
  bool assign = false;
  CString prefix;
  int startIndex = -1;  // -1: no number
  CString suffix;
};
using AttributeAssignSpecs = std::array<AttributeAssignSpec, AttrKindCount>;
// Numbers the selected objects of the active layer that take IDs, in list
// order, in one "Edit Properties" step; the number of objects changed.
int ApplyMultiAssign(CPlotDoc* doc, const AttributeAssignSpecs& specs);

// --- Redefine --------------------------------------------------------------------
// Source codes: 0-4 the object's own attribute of that kind, 5 empty, 6 and
// up worksheet column (code - 6).
constexpr int kSourceEmpty = 5;
constexpr int kSourceFirstColumn = 6;
using AttributeSources = std::array<int, AttrKindCount>;
// Whether the sources change anything (a used kind from another source, an
// unused kind not empty).
bool RedefineNeedsWork(const AttributeSources& sources, const std::array<bool, AttrKindCount>& used);
// Applies the sources to the selected boundary objects and solid shapes of
// the active layer; every value is read before any is written, so PID and
// SID swap in one pass. The caller owns the undo step. True when one changed.
bool RedefineAttributesApply(CPlotDoc* doc, const AttributeSources& sources);
// Which kinds some selected object of the active layer uses.
std::array<bool, AttrKindCount> GetUsedAttributes(CPlotDoc* doc);

class CMultiAssignIDDlg : public CLXDialog {
 public:
  explicit CMultiAssignIDDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  enum : UINT { kApplyId = 12321 };
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The fields of the dialog as specifications.
  AttributeAssignSpecs ReadSpecs();
  void UpdateStates();

 private:
  CPlotDoc* m_doc;
};

class CRedefineAttributesDlg : public CLXDialog {
 public:
  explicit CRedefineAttributesDlg(CPlotDoc* doc, CWnd* parent = nullptr);
  enum : UINT { kAvailableId = 100, kApplyId = 12321 };
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The target's source from the selected available entry.
  void Redefine(int target);
  void ClearSource(int target);
  // One "Edit Properties" step when needed; true when something changed.
  bool Apply();
  const AttributeSources& Sources() const { return m_sources; }

 private:
  void Fill();
  CPlotDoc* m_doc;
  AttributeSources m_sources{};
  std::array<bool, AttrKindCount> m_used{};
  int m_ownEntries = 0;
  int m_firstColumn = 0;
  int m_ownKinds[AttrKindCount] = {};
};

class CFileNameEdit;

// The description page (dialog 512 "Object Descriptions").
// The hyperlink box has a browse button: a document file chosen there
// replaces the hyperlink.
class CObjDescPage : public CPropertyPage {
 public:
  enum : int { IDC_HYPERLINK = 104 };
  CObjDescPage();
  ~CObjDescPage() override;
  BOOL OnInitDialog() override;
  // The hyperlink box's browse button is made once the sheet has laid the
  // page out (a message posted when the page first shows): made before, it
  // would take the box's size from a page not yet placed.
  BOOL OnSetActive() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The browse button's file dialog, from the hyperlink typed (not from a
  // web address); true when a file was chosen.
  bool BrowseHyperlink();
  CString m_pid, m_sid, m_attrib1, m_attrib2, m_hyperlink;
  // Where the PID and SID labels go and whether they show (PID first); an
  // entry is present while its ID text is not empty.
  IdLabelPositionEntry m_idEntries[2];

 private:
  // The ID texts as typed decide which entries are present.
  void IdTextsChanged();
  void MakeHyperlinkButtons();
  std::unique_ptr<CFileNameEdit> m_hyperlinkEdit;
  bool m_buttonsAsked = false;
  CIdPositionControls m_idControls{m_idEntries};
};

// The solid-shape page (dialog 652 "Change Solid Shape"): the shape of a
// solid object, one of "Rectangle", "Rounded Rectangle" and "Ellipse".
class CShapePage : public CPropertyPage {
 public:
  enum : int { IDC_SHAPE = 2200 };
  CShapePage();
  BOOL OnInitDialog() override;
  // A shape other than the one the page opened with is kept and marks the
  // page changed.
  void OnOK() override;
  int m_shape = 0;
  bool m_changed = false;
};

// The object properties sheet: the description page first (when asked
// for), then the attribute pages the editing code adds.
class CObjectPropSheet : public CLXPropertySheet {
 public:
  CObjectPropSheet(CWnd* parent, UINT initialPage, const char* caption, bool withDescription = true);
  CObjDescPage& DescriptionPage() { return m_desc; }
  // Fills the description page from the object.
  void LoadFrom(DisplayObject* object);
  // After OK: the page's texts go to the object (the current document's
  // active layer); true when one changed.
  static bool ApplyIDs(CObjDescPage& page, DisplayObject* object);
  // After OK and ApplyIDs: the page's label places and visibility go to the
  // object's labels (recorded for undo), and the views are redrawn where
  // that changed; true when something changed.
  static bool ApplyLabelPositions(CObjDescPage& page, DisplayObject* object);
  // OK keeps the page shown then (the sheet forgets it once closed).
  bool SavePosition(UINT commandId) override;
  int m_lastActivePage = 0;

  // The attribute pages (added by the code that fills them).
  CLXLinePropPage m_linePage;
  CLXFillPropPage m_fillPage;
  CLXMarkerPropPage m_markerPage;
  CLXFontPropPage m_fontPage;

 private:
  CObjDescPage m_desc;
};

// Whether a thematic layer's objects are made from its data (prism,
// gradient to vector).
bool IsDerivedMapType(int mapType);
// The Object Manager and the panes after attributes changed.
void RefreshPanesAfterAttributes(CPlotDoc* doc);

// Opens the sheet on an object and applies it as one "Edit Properties"
// step (the hook of the objects' EditProperties).
void EditObjectProperties(DisplayObject* object);
void InstallObjectPropertiesSheet();
