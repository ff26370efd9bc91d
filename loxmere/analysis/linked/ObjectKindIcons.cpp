/*
 * Builds the image list of object kind icons on the first call and hands out the same list
 * afterwards. A kind's picture is the parsed art image whose first command is kind + 1, so kind 0
 * takes command 1.
 */
#include "linked/ObjectKindIcons.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "afx/Controls.h"
#include "app/ToolBarArt.h"
#include "objects/DisplayObject.h"

namespace {

const char kObjectKindArt[] =
#include "ObjectKindArt.inc"
    ;

}  // namespace

const CImageList& ObjectKindIcons()
{
  static const CImageList icons = [] {
    CImageList list;
    list.Create(16, 15);
    std::vector<ToolBarArtImage> images;
    std::string error;
    ParseToolBarArt(std::string_view(kObjectKindArt, sizeof kObjectKindArt - 1), images, error);
    for (UINT kind = 0; kind < DOK_COUNT; ++kind) {
      const ToolBarArtImage* found = nullptr;
      for (const ToolBarArtImage& image : images)
        if (!image.commands.empty() && image.commands.front() == kind + 1) found = &image;
      // A missing or wrongly sized image is replaced by 240 zero pixels, which keeps the icon's
      // index equal to its kind.
      const std::vector<uint32_t> none(16 * 15, 0);
      list.Add(found && found->image.argb.size() == none.size() ? found->image.argb.data() : none.data());
    }
    return list;
  }();
  return icons;
}
