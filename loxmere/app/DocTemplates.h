// The map document template (how map documents are recognised) and the
// application's file commands: new, open, save, save as, close and close
// all, with the recent-file list and the question whether to save.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "afx/Frame.h"

class CMapRecentFileList;
class CBCGPMDIFrameWnd;

// The first 16-bit word of a map document and the words at byte offset 80
// of the older formats.
constexpr WORD kMapFileWord = 10642;

// Whether a file's content makes it a map document (a compound file whose
// "Contents" stream, or a plain file that begins with the map word or holds
// an older format's word at offset 80). A read error counts as no.
bool IsMapDocumentContent(const char* path);

class LXDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(LXDocTemplate)
 public:
  LXDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                CRuntimeClass* pViewClass);
  // Already open (5); map content or the ".vkm" extension (4); else no (0).
  Confidence MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch) override;
};

constexpr const char kMapDocStrings[] =
    "\nMap\nMap\nLoxmere Files (*.vkm)\n.vkm\nLoxmere.Map\nMap Document";

// The worksheet template: a data file by its extension is a worksheet.
// Registered once the worksheet document and view classes exist.
class WksDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(WksDocTemplate)
 public:
  WksDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                 CRuntimeClass* pViewClass);
  // Already open (5); a data file name (4); else the class library's answer.
  Confidence MatchDocType(const char* lpszPathName, CDocument*& rpDocMatch) override;
};

constexpr const char kWksDocStrings[] =
    "\nSheet\nWorksheet\nData Files (*.dat)\n\nLoxmere.Worksheet\nWorksheet Document";

class CAppFileCommands {
 public:
  explicit CAppFileCommands(CDocTemplate* mapTemplate, CMapRecentFileList* recent = nullptr);
  ~CAppFileCommands();

  // Asks whether to save the changes of a document (its title): IDYES,
  // IDNO or IDCANCEL. Default: the message dialog.
  std::function<int(const char* title)> m_askSave;
  // Asks for the path to save a document to (its title); empty: cancelled.
  std::function<CString(const char* title)> m_askSavePath;
  // Asks for the file to open; empty: cancelled. Default: the open dialog
  // with every kind of file the program opens, starting at default setting
  // 0 foVKM.
  std::function<CString()> m_askOpenPath;
  // Opens what the Open command and the recent-file list chose (default:
  // OpenDocumentFile; the application's commands open by the file's kind).
  std::function<CDocument*(const char* path)> m_openFile;
  // The application's recent-file list as it is now (a new count replaces
  // the list, or takes it away); default: the list given at construction.
  std::function<CMapRecentFileList*()> m_recentList;

  // The Open command: asks for the file, remembers it as the default
  // setting foVKM and opens it.
  CDocument* OnFileOpen();
  // The recent-file entry of index; a file gone is reported and taken out.
  CDocument* OpenRecentFile(int index);

  CDocument* FileNew();
  // Already open: that document. Missing file: message 5015, null. Read
  // failure: reported, null, nothing left open.
  CDocument* OpenDocumentFile(const char* path);
  bool FileSave(CDocument* doc);
  bool FileSaveAs(CDocument* doc, const char* path = nullptr);
  // A changed document asks whether to save; false when cancelled or the
  // save failed.
  bool SaveModified(CDocument* doc);
  bool CloseDocument(CDocument* doc);
  // What the document window's close button does: the before-close hook may
  // keep the document (it dealt with the window); else CloseDocument.
  bool RequestClose(CDocument* doc);
  // Every map document and then every worksheet is offered for saving; a
  // cancelled question stops the command with nothing closed. Then all are
  // closed and the cached lookup worksheets are forgotten.
  bool CloseAll();
  // Closes a document and its window without a question.
  void DiscardDocument(CDocument* doc) { Destroy(doc); }
  // Closes every document without a question (the program is ending and the
  // questions were asked when the frame closed).
  void DiscardAll();

  std::vector<CDocument*> Documents() const;
  // The template's answer for a file (5 already open, 4 its own kind, 3
  // another file it may try, 0 none), as the class library asks it.
  CDocTemplate::Confidence MatchDocType(const char* path, CDocument*& match) const;

  // The worksheets' commands beside the map documents': the worksheet
  // window's document commands, and a file that the worksheet template
  // takes with more confidence than this one (an .xlsx workbook) is opened
  // as a worksheet.
  void SetWorksheetCommands(CAppFileCommands* sheets) { m_pSheets = sheets; }
  CAppFileCommands* GetWorksheetCommands() const { return m_pSheets; }

  // The place of a document and of a view in the order in which the
  // documents and windows of every file-command set were made (0: unknown).
  unsigned long long CreationNumber(CDocument* doc) const;
  unsigned long long CreationNumber(CView* view) const;

  // The frame whose MDI area shows the documents: from then on every
  // document made or opened gets a window there (a child frame of the
  // template's frame class holding a view of its view class), and closing
  // the document closes its window. Null: documents get no windows.
  void SetMDIFrame(CBCGPMDIFrameWnd* frame) { m_pMDIFrame = frame; }
  // A document made elsewhere joins the template's documents (closed and
  // listed like the others), with a window when asked; false when the
  // window cannot be made (the document is then not adopted).
  bool AdoptDocument(CDocument* doc, bool withWindow);
  // Shows the document: its window activated, else a new one made.
  bool ShowDocument(CDocument* doc);
  // The window goes; the document stays open without one.
  void CloseDocumentWindow(CDocument* doc) { CloseWindow(doc); }
  // Asked when a window's close button would close its document: false
  // keeps the document open (the hook has dealt with the window).
  std::function<bool(CDocument*)> m_beforeWindowClose;
  // Told of every document just before it is deleted (its window gone).
  std::function<void(CDocument*)> m_beforeDestroy;
  // The document window of a document (null: none): its first one.
  CMDIChildWnd* GetDocumentFrame(CDocument* doc) const;
  CView* GetDocumentView(CDocument* doc) const;
  // Every window of a document, in the order they were made.
  std::vector<CView*> DocumentViews(CDocument* doc) const;
  CMDIChildWnd* GetViewFrame(CView* view) const;
  // Another window on a document that has one, made from the template and
  // activated (Window > New Window); null when it cannot be made.
  CView* NewWindow(CDocument* doc);
  // Closes one window without a question; the document goes with its last
  // window.
  void CloseView(CView* view);

 private:
  struct DocWindow {
    CMDIChildWnd* frame = nullptr;
    CView* view = nullptr;
    unsigned long long created = 0;
  };
  // Makes the window of a new or opened document; false when the frame or
  // the view cannot be made (nothing is left behind then).
  bool MakeWindow(CDocument* doc);
  void CloseWindow(CDocument* doc);
  void CloseOneWindow(CDocument* doc, CView* view);
  void NumberWindows(CDocument* doc);
  void Numbered(CDocument* doc) const;
  // Frames and views of closed windows, deleted at the next window change
  // (a window may be closed from its own close event).
  void DeleteClosedWindows();
  std::vector<DocWindow> m_closed;

  bool DoSave(CDocument* doc, const char* path);
  void Destroy(CDocument* doc);

  CDocTemplate* m_pTemplate;
  CMapRecentFileList* Recent() const { return m_recentList ? m_recentList() : m_pRecent; }
  CMapRecentFileList* m_pRecent;
  int m_untitled = 0;
  CBCGPMDIFrameWnd* m_pMDIFrame = nullptr;
  CAppFileCommands* m_pSheets = nullptr;
  std::map<CDocument*, std::vector<DocWindow>> m_windows;
  mutable std::map<CDocument*, unsigned long long> m_created;
};
