// The script editor window: the text of one script with its colours (0 the
// text, 1 keywords, 2 comments, 3 strings and numbers, 4 the line of an
// error), a margin that shows breakpoints (a click toggles one) and the
// arrow of the next statement. Breakpoints stay on their lines while the
// text above them is edited. Over the text sits the editor's toolbar (a
// button per command of the host), under it the debug panes: Immediate
// (what scripts print, and lines typed there to be run), Watch, Stack and
// Loaded. The window is a widget of the class library's window layer;
// nothing of it is needed to run scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace basic {

class EditorWindow {
public:
  static constexpr int kColorCount = 5;
  // COLORREF values (red in the low byte) of the colours' defaults.
  static uint32_t DefaultColor(int index);

  EditorWindow();
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // The widget, to put into a frame (a QWidget*): the toolbar, the text and
  // the panes. Keys sent to it go to the text, or to the Immediate pane
  // while that has the focus.
  void* Widget() const;
  // The text's own widget (a QPlainTextEdit*).
  void* TextWidget() const;
  // Gives the keyboard focus to the text (or to the Immediate pane while that has the keys).
  void Focus();
  void Resize(int width, int height);
  void Show();
  // Puts the window into a parent widget (a QWidget*, the widget of a
  // class-library window), filling it; when the parent goes first the
  // editor's widget goes with it.
  void PlaceIn(void* parentWidget);
  // Tab stops every `width` blanks (1..8; others are ignored).
  void SetTabWidth(int width);
  int TabWidth() const;

  void SetText(const std::string& text);  // UTF-8; LF, CR LF and CR all end lines
  std::string Text() const;               // lines ended by CR LF
  bool IsModified() const;
  void SetModified(bool modified);
  bool IsEmpty() const;  // no text at all

  uint32_t GetColor(int index) const;
  void SetColor(int index, uint32_t colorref);
  void ResetColors();

  // Colour 4 on the line, the caret at the column (both from 1); cleared by the next edit.
  void ShowError(int line, int column);
  void ClearError();
  int ErrorLine() const;
  int CaretLine() const;
  int CaretColumn() const;
  void SetCaret(int line, int column);

  // The next-statement arrow (0: none).
  void SetNextStatementLine(int line);
  int NextStatementLine() const;

  void ToggleBreakpoint(int line);
  void SetBreakpoints(const std::vector<int>& lines);
  std::vector<int> Breakpoints() const;
  // Called with the new list whenever a click or an edit changes it.
  std::function<void(const std::vector<int>&)> onBreakpointsChanged;
  // Called when the text becomes modified or unmodified (an edit, an undo
  // back to the saved text, SetModified).
  std::function<void(bool modified)> onModifiedChanged;

  // Editing, as the edit commands do it.
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  bool HasSelection() const;
  std::string SelectedText() const;
  bool CanPaste() const;
  void Cut();
  void Copy();
  void Paste();
  void Clear();  // removes the selection
  void SelectAll();
  // The selection, else the word at the caret ("" when there is none).
  std::string WordAtCaret() const;
  // Selects `length` characters from the column of the line (both from 1).
  void Select(int line, int column, int length);
  // Finds the text after the selection (before it when up), going round the
  // script once; the match is selected. False when there is none.
  bool Find(const std::string& what, bool matchCase, bool wholeWord, bool up = false);
  // The selection replaced when it is the text looked for, then the next match found.
  bool ReplaceNext(const std::string& what, const std::string& with, bool matchCase, bool wholeWord);
  // Every match replaced, as one step to undo; the count.
  int ReplaceAll(const std::string& what, const std::string& with, bool matchCase, bool wholeWord);

  // The split: a second view of the same text over the first, with its own
  // scrolling (edits in either show in both).
  void SetSplit(bool on);
  bool IsSplit() const;
  // The second view's widget (a QPlainTextEdit*; null while not split).
  void* SplitWidget() const;

  // The text's font: the face, the character height in pixels, the weight
  // (400 normal, 700 bold) and the styles.
  struct FontDesc {
    std::string face;
    int pixelHeight = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
  };
  FontDesc Font() const;
  void SetFont(const FontDesc& font);

  // The toolbar: one button per host command, pressed buttons go to
  // onCommand; isCommandEnabled (when set) enables them at UpdateToolbar.
  struct ToolButton {
    int command = 0;
    std::string text;  // the caption, then "\n" and the tip
  };
  void SetToolbarButtons(const std::vector<ToolButton>& buttons);
  void ShowToolbar(bool on);
  bool ToolbarShown() const;
  int ToolbarHeight() const;  // 0 while hidden
  void UpdateToolbar();
  bool IsToolbarButtonEnabled(int command) const;
  // Clicks the command's button; false when it has none or it is disabled.
  bool PressToolbarButton(int command);
  std::function<void(int)> onCommand;
  std::function<bool(int)> isCommandEnabled;

  // The debug panes under the text.
  enum Pane { kImmediatePane = 0, kWatchPane = 1, kStackPane = 2, kLoadedPane = 3, kPaneCount = 4 };
  // Showing the Immediate pane gives it the focus (unless takeFocus is
  // false); hiding it gives the focus back to the text.
  void ShowPane(int pane, bool on, bool takeFocus = true);
  bool PaneShown(int pane) const;
  // Immediate: text written at its end (a line each); Enter on a line typed
  // there hands it to onImmediateLine, whose answer is written under it.
  void AppendImmediate(const std::string& line);
  std::string ImmediateText() const;
  void ClearImmediate();
  std::function<std::string(const std::string&)> onImmediateLine;
  // Watch: an expression, its value and its type on each row.
  struct WatchRow {
    std::string expression, value, type;
  };
  void SetWatches(const std::vector<WatchRow>& rows);
  std::vector<WatchRow> Watches() const;
  // Stack and Loaded: a line each.
  void SetPaneLines(int pane, const std::vector<std::string>& lines);
  std::vector<std::string> PaneLines(int pane) const;

  int MarginWidth() const;
  // The top of the line's row in widget pixels (-1 when it is not shown).
  int LineTop(int line) const;
  int LineHeight() const;
  // Renders the window as it shows (a PNG); false when it cannot be written.
  bool SavePicture(const std::string& path) const;
  // Prints the script's text in colour to a PDF file, with the title and
  // page number over each page; false when the file cannot be written.
  bool PrintToPdf(const std::string& path, const std::string& title) const;

  struct Impl;  // the window's state (Qt inside)

private:
  std::unique_ptr<Impl> d;
};

// Prints a script's text to a PDF as the editor window would, in a program
// that has no windows open (the window system is started off screen when
// the program has none).
bool PrintScriptToPdf(const std::string& text, const std::string& pdfPath, const std::string& title);

}  // namespace basic
