// The combined "Line And Fill Properties" dialog: the line page and the fill
// page of the object sheets in one sheet, so a line and a fill that belong
// together are edited in one step. OK takes what either page changed,
// Cancel leaves both records as they were.
#pragma once

#include "afx/PropSheet.h"
#include "attributes/AttributePages.h"

class CLineFillDlg : public CPropertySheet {
 public:
  // Without a parent the main window owns the dialog.
  explicit CLineFillDlg(CWnd* parent = nullptr);

  CLXLinePropPage m_linePage;
  CLXFillPropPage m_fillPage;
};
