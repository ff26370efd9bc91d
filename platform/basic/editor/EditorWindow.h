// The script editor window: the text of one script with its colours (0 the
// text, 1 keywords, 2 comments, 3 strings and numbers, 4 the line of an
// error), a margin that shows breakpoints (a click toggles one) and the
// arrow of the next statement. Breakpoints stay on their lines while the
// text above them is edited. The window is a widget of the class library's
// window layer; nothing of it is needed to run scripts.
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

  // The widget, to put into a frame (a QWidget*).
  void* Widget() const;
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
