#include "app/ToolBarArt.h"

#include <map>

namespace {
const char kArtText[] =
#include "resources/toolbars/ButtonImages.inc"
    ;

using ArtTable = std::map<UINT, ToolBarImage>;

const ArtTable& BuiltInTable()
{
  static const ArtTable table = [] {
    ArtTable t;
    std::vector<ToolBarArtImage> images;
    std::string error;
    // A damaged built-in text gives no images at all rather than some; the
    // tests read the same text and name the fault.
    if (!ParseToolBarArt(GetToolBarArtText(), images, error))
      return t;
    for (const ToolBarArtImage& img : images)
      for (UINT id : img.commands)
        t[id] = img.image;
    return t;
  }();
  return table;
}
}  // namespace

std::string_view GetToolBarArtText() { return std::string_view(kArtText, sizeof kArtText - 1); }

bool GetToolBarButtonImage(UINT command, ToolBarImage& out)
{
  const ArtTable& table = BuiltInTable();
  auto it = table.find(command);
  if (it == table.end())
    return false;
  out = it->second;
  return true;
}
