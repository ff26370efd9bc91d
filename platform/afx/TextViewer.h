// A window of the program that shows a text file or a web page file, read
// only: where a document goes that the desktop has nothing to show with.
#pragma once

#include "afx/CString.h"
#include "afx/Wnd.h"

class CTextViewerWnd : public CWnd {
 public:
  CTextViewerWnd() = default;
  ~CTextViewerWnd() override;
  // Shows the file in the window (made on first use: a window of its own
  // over the owner) with the title, and brings it to the front. An HTML
  // file shows as a page whose links to other files are followed in the
  // window (web and mail addresses go to the desktop); any other file as
  // plain text. False, with the window unchanged, when the file cannot be
  // read.
  BOOL ShowFile(const char* path, const char* title, CWnd* owner);
  // The file shown ("" none) and its text as the window shows it, without
  // markup.
  CString GetFile() const;
  CString GetShownText() const;
};
