/*
 * Splits a link text at its first '|' into a target to open or classify and a description to show,
 * and works out where the tip box stands. The two text functions keep no state. Place remembers
 * side and offset between calls, so successive cursor moves must go through the same layout
 * object.
 */
#include "inspector/Hyperlinks.h"


#include <cstring>

#include "base/Utilities.h"

namespace {
std::string TargetOf(const char* text)
{
  const char* bar = std::strchr(text, '|');
  return bar ? std::string(text, bar) : std::string(text);
}
}  // namespace

int OpenHyperlink(const char* hyperlinkText)
{
  if (!hyperlinkText)
    return 0;
  const int result = OpenLinkOrFile(nullptr, TargetOf(hyperlinkText).c_str());
  return result < 0 ? 0 : result;
}

std::string HyperlinkTipText(const char* hyperlinkText, bool* isWebAddress)
{
  const std::string text = hyperlinkText ? hyperlinkText : "";
  const size_t bar = text.find('|');
  const std::string target = bar == std::string::npos ? text : text.substr(0, bar);
  const std::string description = bar == std::string::npos ? text : text.substr(bar + 1);
  if (isWebAddress)
    *isWebAddress = ClassifyLinkTarget(target.c_str()) == LinkKind::Web || IsUrl(target.c_str());
  return " " + description + " ";
}

RECT HyperlinkTipLayout::Place(const RECT& client, POINT cursor, SIZE text)
{
  const int right = client.right - 1, bottom = client.bottom - 1;
  // Only the sign of the offset follows the side; its size stays the same through each flip.
  const int distance = offset < 0 ? -offset : offset;
  // With right at 199 and a text 60 wide, a cursor at 150 leaves 49, so the box flips to 78..139,
  // margin included. This edge is tested first and wins when neither side has room.
  if (right - cursor.x < text.cx) {
    offset = -distance;
    rightAligned = true;
  } else if (cursor.x - client.left < text.cx) {
    offset = distance;
    rightAligned = false;
  }
  if (cursor.y - client.top < distance)
    topAligned = true;
  else if (bottom - cursor.y < distance)
    topAligned = false;
  const int x = cursor.x + offset;
  RECT box;
  box.left = rightAligned ? x - text.cx : x;
  box.right = rightAligned ? x : x + text.cx;
  box.top = topAligned ? cursor.y : cursor.y - text.cy;
  box.bottom = topAligned ? cursor.y + text.cy : cursor.y;
  // One pixel of margin on the side of the point.
  if (rightAligned)
    box.right += 1;
  else
    box.left -= 1;
  if (topAligned)
    box.top -= 1;
  else
    box.bottom += 1;
  return box;
}
