/*
 * Puts image i of a four-arrow list, built once and kept for later calls, on the button ids[i]
 * names, skipping ids the page lacks.
 */
#include "maps/MoveButtonImages.h"

#include <string_view>

#include "afx/Controls.h"
#include "shell/ArtText.h"

namespace {

const char kMoveButtonArt[] =
#include "MoveButtonArt.inc"
    ;

}  // namespace

void SetMoveButtonImages(CWnd* page, const int (&ids)[4])
{
  static const CImageList arrows = ArtImageList(std::string_view(kMoveButtonArt, sizeof kMoveButtonArt - 1), 4);
  for (int i = 0; i < 4; ++i)
    if (auto* b = static_cast<CButton*>(page->GetDlgItem(ids[i])))
      b->SetImage(arrows, i);
}
