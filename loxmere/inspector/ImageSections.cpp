/*
 * Fills the two read-only picture sections while they are being constructed. Each constructor
 * creates its section in the tree first and then adds rows through one helper. The picture is
 * queried during construction only, so the rows are a snapshot of that moment.
 */
#include "inspector/ImageSections.h"

#include <cstdio>
#include <cstring>

#include "objects/DL_Bitmap.h"
#include "objects/DL_Metafile.h"
#include "vazudur2/Gdc.h"

namespace {
// A read-only edit row showing the text.
void Shown(CLXPISection* section, UINT id, const char* label, const char* info, const CString& text)
{
  // The text travels as a bare pointer inside an LPARAM; it points into the caller's string, which
  // outlives this call.
  if (vkpi::COptionTreeItem* row =
          section->AddItem(vkpi::OT_KIND_EDIT, id, label, info, reinterpret_cast<LPARAM>(text.GetString()), nullptr, 0))
    row->ReadOnly(true);
}

CString Number(long long value)
{
  CString text;
  text.Format("%lld", value);
  return text;
}
}  // namespace

CPIBitmapSection::CPIBitmapSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const DL_Bitmap* bitmap)
    : CLXPISection("Bitmap Properties", doc)
{
  CreateInTree(tree, id);
  VKBITMAPINFO info{};
  // The null test comes first, so a missing bitmap takes the same single-row path as one whose
  // information cannot be read.
  if (!bitmap || !bitmap->m_image.GetBitmapInfo(&info)) {
    Shown(this, 100, "Info", "Display Info", "No bitmap information");
    return;
  }
  CString size;
  size.Format("%d x %d", info.width, info.height);
  Shown(this, 101, "Image Size in Pixels (W x H)", "Display Image Size in Pixels", size);
  Shown(this, 102, "Image Size in Bytes", "Display Image Size in Bytes", Number(info.imageBytes));
  Shown(this, 103, "Image Bits per Pixel", "Display Image Bits per Pixel", Number(info.bitsPerPixel));
  VKBITMAPINFO mask{};
  // The mask is an image of its own, so its byte count needs a second query.
  if (bitmap->m_pMask && bitmap->m_pMask->GetBitmapInfo(&mask)) {
    Shown(this, 104, "Transparency Mask", "Display Transparency Mask", "Transparency mask is attached");
    Shown(this, 105, "Mask Image Size in Bytes", "Display Mask Image Size in Bytes", Number(mask.imageBytes));
  }
}

CPIMetafileSection::CPIMetafileSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const DL_Metafile* metafile)
    : CLXPISection("Metafile Properties", doc)
{
  CreateInTree(tree, id);
  HENHMETAFILE picture = metafile ? metafile->m_hPicture : nullptr;
  // A null metafile also lands here and shows a size of 0.
  if (!metafile || !metafile->m_enhanced) {
    Shown(this, 100, "Type", "Display type", "Old format metafile");
    // the size of the picture's own bits, as its information text tells
    Shown(this, 103, "Size in bytes", "Display Size in bytes",
          Number(metafile ? static_cast<long long>(metafile->m_oldBits.size()) : 0));
    return;
  }
  ENHMETAHEADER header{};
  // A failed read resets the header, so the count and size rows show 0.
  if (!picture || !GetEnhMetaFileHeader(picture, sizeof header, &header))
    header = ENHMETAHEADER{};
  // The description's two parts, each quoted.
  CString description = "None available";
  char parts[512] = {};
  if (picture && GetEnhMetaFileDescriptionA(picture, sizeof parts - 1, parts) > 0) {
    // The system returns two strings with a null between them, so the second starts one past the
    // first one's terminator: after a first part of 3 characters it is at offset 4.
    const char* second = parts + std::strlen(parts) + 1;
    description.Format("\"%s\", \"%s\"", parts, second);
  }
  Shown(this, 100, "Type", "Display Type", "Enhanced Metafile");
  Shown(this, 101, "Description", "Display Description", description);
  Shown(this, 102, "Number of Records", "Display Number of Records", Number(header.nRecords));
  Shown(this, 103, "Size in bytes", "Display Size in bytes", Number(header.nBytes));
}
