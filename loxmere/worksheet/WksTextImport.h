// The text import options dialog ("Data Import Options", 19179): delimited
// or fixed-width text, the first row, delimiters, qualifiers and column
// breaks, with a live preview of the file's first 50 rows. Its answer is
// the option string of the text filter.
#pragma once

#include <string>

#include "worksheet/WksDialogs.h"
#include "worksheet/WksTextPreview.h"

class CTextImportOptionsDlg : public CWLDialog {
 public:
  // path: the file previewed; options: the kept options it starts from.
  CTextImportOptionsDlg(const char* path, const char* options, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The options the dialog was left with (after OK).
  const std::string& GetOptions() const { return m_options; }
  CDatPreviewCtrl& Preview() { return m_preview; }
  // Builds the preview from the controls (every change calls it).
  void RebuildPreview();
  // Puts the preview over its place in the template (once).
  void PlacePreview();
  // The option string of the controls' state.
  std::string OptionsOfControls() const;

 private:
  void ApplyMode();
  std::string m_path, m_options, m_sample;
  CDatPreviewCtrl m_preview;
  bool m_loading = false, m_placed = false;
};

// 8.122: the kept options of the format, the dialog over the file, the new
// options kept; false when the file is missing (19010), cannot be read
// (19011), is not text (19018) or the dialog is cancelled.
bool ShowTextImportOptions(const char* path, int format, char* options, int size);
