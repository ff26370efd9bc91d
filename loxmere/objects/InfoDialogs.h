// The "Properties" dialogs of images (596) and pictures (595): the object's
// information text in a read-only box; they change nothing.
#pragma once

#include "afx/CString.h"
#include "attributes/DialogBases.h"

class CObjectInfoDlg : public CLXDialog {
 public:
  CObjectInfoDlg(UINT templateId, const CString& text, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  CString m_text;
};

enum : UINT { IDD_METAFILE_INFO = 595, IDD_BITMAP_INFO = 596 };
