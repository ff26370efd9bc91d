// The report lists of the "Interactive Geocoding" dialog: the dialogs'
// editable list with grid lines, columns measured in average characters of
// the list's font, items added with their data, and a Delete key that
// deletes nothing.
#pragma once

#include "geocoding/GeocodeListsDlg.h"

class CGeoReportList : public CAbbrevListCtrl {
 public:
  CGeoReportList();
  // Grid lines and three left-aligned columns, each the given number of
  // average characters of the list's font wide.
  void SetupThreeColumns(const char* text0, int width0, const char* text1, int width1, const char* text2,
                         int width2);
  // An item at the index with the text and the item data; its index.
  int InsertItemWithData(const char* text, DWORD_PTR data, int index);
  BOOL SetSubItemText(const char* text, int item, int subItem);
  // An item at the index (item data 0) with sub-items 1 and 2; its index.
  int InsertThreeTexts(const char* text0, const char* text1, const char* text2, int index);

  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  // The description items are added with: mask text and data, a text
  // buffer of 256, everything else 0.
  LVITEM m_item;
};
