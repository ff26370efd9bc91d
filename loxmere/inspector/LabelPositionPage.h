// The "ID Position" page (template 617) of the object property sheets:
// where an object's PID and SID labels sit and whether they show, for the
// label records the sheet fills and reads back, with a preview of both
// labels against a sample box or curve.
#pragma once

#include "afx/PropSheet.h"
#include "inspector/DescriptionSections.h"

class DisplayObject;

enum : UINT { IDD_ID_POSITION_PAGE = 617 };

// The ID position controls of a page over two label records (PID first):
// the ID list 119, the method list 120 with its guide line 121, the nine
// position buttons 110-118, the preview 124 and "Show ID" 125. The "ID
// Position" page and the "Object Descriptions" page both carry them.
class CIdPositionControls {
 public:
  explicit CIdPositionControls(IdLabelPositionEntry* entries) : m_entries(entries) {}
  // Fills the lists and shows the first present record; opening changes
  // no record.
  void Init(CWnd* page);
  // Lists the present records again and shows the first.
  void FillIdList(CWnd* page);
  // The controls are enabled only when a record is present.
  void EnableControls(CWnd* page);
  void RedrawPreview(CWnd* page);
  // A command of one of the controls: 0 when it is none of theirs, 1 when
  // handled, 2 when a record changed too.
  int OnCommand(CWnd* page, int id, int code);
  int GetCurrentEntry() const { return m_current; }

 private:
  void OnIdSelected(CWnd* page);
  void OnMethodSelected(CWnd* page);
  IdLabelPositionEntry* m_entries;
  int m_current = 0;
};

class CLabPosPage : public CPropertyPage {
 public:
  CLabPosPage();
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The records written into the object's labels (ApplyIdLabelPosition);
  // the current document's views are redrawn where that changed. True.
  bool ApplyToObject(DisplayObject* object);
  // Whether the page changed a record (a position or a visibility).
  bool Changed() const { return ((m_entries[0].changeMask | m_entries[1].changeMask) & 3) != 0; }
  int GetCurrentEntry() const { return m_controls.GetCurrentEntry(); }

  // PID first, then SID; filled by the sheet before the page is shown.
  IdLabelPositionEntry m_entries[2];

 private:
  CIdPositionControls m_controls{m_entries};
};

// The page's preview: the sample box inset by a fifth of the width, the
// zigzag sample curve, and each present label placed by its position word.
void DrawIdLabelPositionSample(HDC hdc, const RECT& rect, bool curveAllowed, bool pidPresent, WORD pidPosition,
                               bool sidPresent, WORD sidPosition);
// Where a label's text goes in the preview: its anchor, its alignment
// (IMA_TA_* bits), and the turn in degrees of the text about the anchor.
struct IdLabelSamplePlace {
  double x = 0, y = 0;
  int align = 0;
  double degrees = 0;
};
IdLabelSamplePlace PlaceIdLabelSample(const RECT& rect, bool curveAllowed, WORD position);
