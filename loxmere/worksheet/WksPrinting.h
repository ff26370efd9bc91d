// The parts of worksheet printing that need no printer: the header and
// footer lines from their templates, counting the pages of a print area,
// the scale that fits it to a number of pages, and stepping from page to
// page.
#pragma once

#include <array>
#include <string>

#include "vkwks/WksEngine.h"
#include "win/types.h"

// What the codes of a header or footer expand to.
struct WksPrintTexts {
  std::string documentName, page, totalPages, date, time;
};
// The three sections (left, centre, right) of a template: "<F>" the
// document name, "<P>" the page, "<C>" the page count, "<D>" the date,
// "<T>" the time (the letter in either case), "<&>" ends a section; any
// other "<" is text. Text after a third "<&>" is not printed; each section
// holds at most 399 characters.
std::array<std::string, 3> ExpandWksPrintTemplate(const char* templ, const WksPrintTexts& texts);

// The pages across and down of a layout (its first row and column and the
// rows and columns left), and the fill of the last page of each in percent.
// False when a page could not be laid out.
bool CountWksPages(HWND sheet, const WksPageLayout& layout, int* across, int* fillAcross, int* down, int* fillDown);
// The scale that fits the area on across × down pages: 10 to 100; below 10
// it is 10 after warning 19046.
int FitWksPrintScale(HWND sheet, WksPageLayout layout, int across, int down);
// The next page, across then down (or down then across); false when there
// is none. A page that held no row or column is an internal error (19000).
bool NextWksPage(WksPageLayout* layout, const WksPageLayout& start, bool downThenAcross);
