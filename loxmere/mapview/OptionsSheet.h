// The "Options" property sheet: the General page (544: selection, drawing
// and editing options, default attributes, handle size, aperture, undo
// levels, recent files), Rulers and Grid (545), Units (546) and Default
// Settings (547: the records of the current settings file as a tree by
// dialog). Commands 1005 (first page) and 1160 (second page) of the map
// view. After OK only what changed is written back: into the program's
// options, the document, the view and its rulers, and the "Settings"
// section of the registry profile; ShowFlags, xSnap and ySnap are written
// every time. The pages themselves are in OptionsPages.h.
#pragma once

#include <string>
#include <vector>


class CPlotView;
class CPlotFrame;
class CComboBox;

enum : int {
  IDD_OPTIONS_GENERAL = 544,
  IDD_OPTIONS_RULERS = 545,
  IDD_OPTIONS_UNITS = 546,
  IDD_OPTIONS_SETTINGS = 547,
};

// --- Unit lists (item data: the unit code) --------------------------------
// Page units; nothing selected for a code not in the list.
void FillPageUnitCombo(CComboBox* combo, int selected);
// The coordinate display units a document of the given coordinate system
// kind (-1 none, 0 geographic, else projected) allows: without a coordinate
// system only the page units and "Map Units" (code 3), with one every unit.
// With excludePage the page units are left out, and a geographic document
// offers only code 3, a projected one everything but code 3. Code 3 is
// selected for a code not in the list.
void FillCoordUnitComboPage(CComboBox* combo, int selected, int coordSystemKind, bool excludePage = false);
// The distance units (14 shows as "Lat/Lon" for a referenced document; the
// "Unit of 1" only when offered); the first entry for a code not in the list.
void FillDistanceUnitCombo(CComboBox* combo, int selected, bool referenced, bool unitOfOne);
// The area units; nothing selected for a code not in the list.
void FillAreaUnitCombo(CComboBox* combo, int selected, bool referenced);

// --- The settings-file text of the Default Settings page --------------------
// The option list of a record's comment: the labels behind "$Opt(", each up
// to its "=", with the number written behind the "=" (its position when
// none is written).
struct SettingOption {
  std::string label;
  int value = 0;
};
// False when the comment has no "$Opt(". description gets the comment up to
// the list.
bool ParseSettingOptions(const std::string& comment, std::vector<SettingOption>& options, std::string* description);
// The combo entry for a stored value: 1 + the option whose number it is, 0
// ("Internal Default") for an empty value, a value that is no option's
// number; a value that does not begin with a number counts as 0.
int SettingOptionEntry(const std::vector<SettingOption>& options, const std::string& value);
// The text stored for a combo entry: "" for entry 0, else the option's number.
std::string SettingOptionValue(const std::vector<SettingOption>& options, int entry);

// The settings file as the page holds it: the text read, edited lines
// appended behind it, and where every line starts.
class CSettingsText {
 public:
  // Reads the file; false when it cannot be opened.
  bool Read(const char* path);
  void SetText(const std::string& text);
  int GetLineCount() const { return static_cast<int>(m_lines.size()); }
  std::string GetLine(int index) const;
  // The line rebuilt with the mark (0 none, 1 "+", 2 "*") and the value,
  // copied behind the text; false when the record grows too long.
  bool ReplaceLine(int index, int mark, const char* value);
  // Whether the line lives behind the text that was read (was edited).
  bool IsEdited(int index) const { return m_lines[static_cast<size_t>(index)] >= m_readLength; }
  const std::string& Buffer() const { return m_buffer; }
  size_t ReadLength() const { return m_readLength; }

 private:
  std::string m_buffer;
  size_t m_readLength = 0;
  std::vector<size_t> m_lines;
};

// The heading of a comment-only line ("$Hdr(" ... ")"), or false.
bool SettingHeading(const std::string& comment, std::string& heading);

// Runs the sheet on the current map view and its frame, starting on the
// page (0 General, 1 Rulers and Grid); true after OK. Without a view in a
// map frame: the internal error, false.
bool ShowOptionsSheet(int startPage);
bool ShowOptionsSheet(CPlotView* view, CPlotFrame* frame, int startPage);
// The map views' commands 1005 "&Options..." (first page) and 1160 "Ruler
// and Grid Settings..." (second page); once, when the first view is made.
void InstallOptionsCommands();

// The program's symbol sizing method (1 exact, 2 proportional), passed to
// the image library; "Settings"/SymbolSizingMethod.
int GetSymbolSizingMethod();
void SetSymbolSizingMethod(int method);
// The stored method: 1 when "SymbolSizingMethod" is 1, else 2.
int ReadSymbolSizingMethod();
// Start-up: the stored hatch, thick-line and symbol sizing settings go to
// the image library.
void HandDrawingSettingsToImageLibrary();
// How a graticule computes its limits (the graticule installs it); after a
// change of the coordinate display units a graticule drawn over automatic
// limits gets new ones.
struct GraticuleRecord;
void SetOptionsGraticuleLimits(void (*compute)(GraticuleRecord* record));
