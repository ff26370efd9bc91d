// The Bitmap and Metafile sections of the property inspector: read-only
// rows that describe a picture object.
#pragma once

#include "inspector/PISection.h"

class DL_Bitmap;
class DL_Metafile;

// Rows: the image's size in pixels (101), in bytes (102), its bits per
// pixel (103), and with a transparency mask 104 and the mask's size (105);
// without the image's information only "Info" (100).
class CPIBitmapSection : public CLXPISection {
 public:
  CPIBitmapSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const DL_Bitmap* bitmap);
};

// Rows: the type (100), the description (101), the number of records (102)
// and the size in bytes (103) of an enhanced metafile; the type and the
// size of an old-format one.
class CPIMetafileSection : public CLXPISection {
 public:
  CPIMetafileSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const DL_Metafile* metafile);
};
