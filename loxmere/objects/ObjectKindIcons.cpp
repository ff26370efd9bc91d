/*
 * Builds one image list from art compiled into the program, on the first call, and shares it
 * afterwards.
 */
#include "objects/ObjectKindIcons.h"

#include <string_view>

#include "afx/Controls.h"
#include "objects/DisplayObject.h"
#include "shell/ArtText.h"

namespace {

const char kObjectKindArt[] =
#include "ObjectKindArt.inc"
    ;

}  // namespace

const CImageList& ObjectKindIcons()
{
  // The - 1 leaves out the literal's terminating null.
  static const CImageList icons =
      ArtImageList(std::string_view(kObjectKindArt, sizeof kObjectKindArt - 1), DOK_COUNT);
  return icons;
}
