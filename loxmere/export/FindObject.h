// Finding objects of the active layer by a text in their ID labels,
// attributes or hyperlink (Find, Find Next, Find All), the program-wide
// search text, which the search list of the main frame keeps with the
// earlier ones, and the Find Object dialog (583).
#pragma once

#include <string>
#include <vector>

#include "attributes/DialogBases.h"

class CPlotDoc;
class DisplayObject;

enum : int { FIND_WHOLE = 1, FIND_CASE = 2, FIND_ALL = 4 };
enum : int { FIND_PID = 1, FIND_SID = 2, FIND_ATTRIB1 = 4, FIND_ATTRIB2 = 8, FIND_HYPERLINK = 16 };
constexpr int kAllFindKinds = 0x1FF;  // bits of the kinds 0..8
constexpr int kAllFindFields = 0x1F;

// The search text of the program (empty at start).
std::string& FindSearchText();

// Whether the object's kind is in the kind mask and one of its texts chosen
// by the field mask (a text object: its own text) matches the pattern.
bool MatchObjectText(const DisplayObject* object, const char* pattern, int flags, int fieldMask, int kindMask);
// Find All (FIND_ALL): selects every match of the active layer; Find Next:
// selects the next match after the previous find, wrapping. The last object
// selected, or null.
DisplayObject* FindObjects(CPlotDoc* doc, const char* text, int flags, int fieldMask, int kindMask);
// Commands 1019 (ask always) and 1020 (ask only when the search is not
// complete). False when cancelled or nothing was found.
bool FindObjectCommand(CPlotDoc* doc, const char* text, bool askOnlyWhenIncomplete);

class CFindObjectDlg : public CLXDialog {
  DECLARE_DYNAMIC(CFindObjectDlg)
 public:
  explicit CFindObjectDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int m_flags = 0;
  int m_fieldMask = kAllFindFields;
  int m_kindMask = kAllFindKinds;
  std::string m_text;

 private:
  void UpdateFindNext();
};
