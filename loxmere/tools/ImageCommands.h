// The map view's image commands on the one selected image of the active
// layer: 1142 "&Sharpen...", 1145 "Adjust &Brightness...", 1146 "Adjust
// &Contrast...", 1147 "Adjust S&aturation...", 1143 "&Median Filter...",
// 1144 "Spatial &Filter..." and 1148 "Convert Colo&r Depth...". Each is
// enabled when the layer is unlocked, no prism map, and exactly one object
// is selected and it is an image.
#pragma once

class DL_Bitmap;

// The one selected object of the current document's active layer when it
// is an image; null otherwise.
DL_Bitmap* SelectedImageObject();
void InstallImageCommands();
