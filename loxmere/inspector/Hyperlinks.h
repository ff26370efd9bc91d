// Following the hyperlinks of map objects. A map document comes from
// anywhere, so its links are checked before anything is opened: web and mail
// addresses go to the desktop's opener, a document file only after the user
// agreed, and a program or script is never started.
#pragma once

#include <string>

#include "base/Utilities.h"  // ClassifyLinkTarget, OpenLinkOrFile
#include "win/types.h"

// Opens the target part of a hyperlink text (before the first '|') through
// OpenLinkOrFile. Returns the opener's result (above 32 when something was
// opened), 0 when nothing was.
int OpenHyperlink(const char* hyperlinkText);

// The tip of a hyperlink text: " <description> " (the text after the first
// '|', or the whole text), and whether its target is a web address (shown
// underlined in blue).
std::string HyperlinkTipText(const char* hyperlinkText, bool* isWebAddress);

// Where the hyperlink tool's tip goes beside the cursor. The tip starts to
// the right of the cursor, standing above it; it flips to the left when the
// cursor comes closer to the right edge than the text is wide and stays
// there until the cursor comes that close to the left edge (and the same
// for the top and bottom edges by the offset).
struct HyperlinkTipLayout {
  int offset = 12;         // from the cursor; negative: the tip is left of it
  bool rightAligned = false;
  bool topAligned = false;  // the text hangs below the point
  // The tip's box for a text of that size at the cursor, inside the client
  // area (its right and bottom edges one pixel in); updates the layout.
  RECT Place(const RECT& client, POINT cursor, SIZE text);
};
