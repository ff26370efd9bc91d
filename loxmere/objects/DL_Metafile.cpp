/*
 * Keeps a recorded picture and plays it into a frame rectangle on the page. Drawing uses an
 * enhanced metafile handle that the object owns and its destructor deletes; a picture in the old
 * format also keeps its original bytes, which Serialize writes back. Drawing stores the played
 * rectangle it gets back, and since that may happen on another thread, saving, cloning, recording
 * and drawing reach the field under one lock.
 */
#include "objects/DL_Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "attributes/PageTransform.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "objects/DisplayList.h"
#include "objects/ExportAttributes.h"
#include "objects/FrameObjects.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "vazudur2/WinMetafile.h"
#include "view/DrawingContexts.h"

IMPLEMENT_SERIAL(DL_Metafile, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Stored pictures beyond this are damaged records.
constexpr DWORD kMaxPictureBytes = 1u << 30;

// Drawing threads fill the played rectangle while the interface thread
// saves, clones or records it: each access holds this lock.
std::mutex g_playedLock;

// Copies under the lock, so no caller sees a rectangle half written by Draw. The mutex is not
// recursive: code that already holds it must not call this.
GRECT PlayedOf(const DL_Metafile& m)
{
  std::lock_guard<std::mutex> lock(g_playedLock);
  return m.m_played;
}

}  // namespace

DL_Metafile::DL_Metafile() : DisplayObject(DOK_METAFILE) { m_played.SetEmpty(); }

DL_Metafile::~DL_Metafile()
{
  if (m_hPicture)
    DeleteEnhMetaFile(m_hPicture);
}

void DL_Metafile::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    ar << m_frame.left << m_frame.top << m_frame.right << m_frame.bottom << static_cast<BYTE>(m_enhanced ? 1 : 0);
    const GRECT played = PlayedOf(*this);
    ar << played.left << played.top << played.right << played.bottom;
    if (!m_enhanced) {
      ar << static_cast<DWORD>(m_oldBits.size());
      if (!m_oldBits.empty())
        ar.Write(m_oldBits.data(), static_cast<UINT>(m_oldBits.size()));
      return;
    }
    // The first call asks only for the size, and the second must deliver exactly that many bytes.
    // Without a picture a size of 0 is written and no bytes follow.
    const UINT size = m_hPicture ? GetEnhMetaFileBits(m_hPicture, 0, nullptr) : 0;
    std::vector<BYTE> bits(size);
    if (size && GetEnhMetaFileBits(m_hPicture, size, bits.data()) != size)
      AfxThrowMemoryException();
    ar << static_cast<DWORD>(size);
    if (size)
      ar.Write(bits.data(), size);
    return;
  }
  const int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  GRECT frame, played;
  BYTE enhanced;
  DWORD size;
  ar >> frame.left >> frame.top >> frame.right >> frame.bottom >> enhanced;
  if (version > 499)
    ar >> played.left >> played.top >> played.right >> played.bottom;
  else
    played.SetEmpty();
  ar >> size;
  // Checked before the buffer is allocated, so a damaged size cannot demand more than 1 GiB;
  // exactly 1073741824 bytes still pass.
  if (size > kMaxPictureBytes)
    AfxThrowArchiveException(CArchiveException::badIndex, nullptr);
  std::vector<BYTE> bits(size);
  if (size && ar.Read(bits.data(), size) != size)
    AfxThrowArchiveException(CArchiveException::endOfFile, nullptr);
  // Bits that make no picture (damaged) leave the object without one: the
  // list it is read into deletes it and goes on. An old-format picture keeps
  // its bits and is drawn through the picture it plays to.
  HENHMETAFILE picture =
      enhanced ? SetEnhMetaFileBits(size, bits.data()) : (size ? PlayWindowsMetafile(bits.data(), size) : nullptr);
  if (ctx && ctx->factor != 1.0)
    ctx->ScaleDoubleRect(&frame);
  // The object changes only from here on. The reads that can throw are done, so a record cut short
  // leaves the old picture in place.
  if (m_hPicture)
    DeleteEnhMetaFile(m_hPicture);
  m_hPicture = picture;
  m_enhanced = enhanced != 0;
  if (m_enhanced)
    m_oldBits.clear();
  else
    m_oldBits = std::move(bits);
  m_frame = frame;
  m_played = played;
}

DisplayObject* DL_Metafile::Clone(CDisplayList* target)
{
  // Each object needs its own handle, since each destructor deletes one. Copying before the new
  // object exists means that a failure leaves nothing to free.
  HENHMETAFILE copy = m_hPicture ? CopyEnhMetaFile(m_hPicture, nullptr) : nullptr;
  if (m_hPicture && !copy)
    AfxThrowMemoryException();
  auto* m = new DL_Metafile;
  CopyBaseTo(m);
  m->m_pList = nullptr;
  m->m_enhanced = m_enhanced;
  m->m_hPicture = copy;
  m->m_oldBits = m_oldBits;
  m->m_frame = m_frame;
  m->m_played = PlayedOf(*this);
  AppendRecorded(target, m);
  MarkCurrentDocumentModified();
  return m;
}

void DL_Metafile::RecordUndo()
{
  RecordUndoBase();
  RecordUndoValue(&m_frame);
  std::lock_guard<std::mutex> lock(g_playedLock);
  RecordUndoValue(&m_played);
}

int DL_Metafile::GetInfoValue(int code, CString& out, double* value) { return FramedInfoValue(this, code, out, value); }

CString DL_Metafile::GetInfoText() const
{
  char buf[1024];
  if (!m_enhanced) {
    std::snprintf(buf, sizeof buf, "Type: Old format metafile\r\n\r\nSize in bytes: %d", static_cast<int>(m_oldBits.size()));
    return buf;
  }
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(m_hPicture, sizeof header, &header);
  CString description = "None available";
  char parts[256] = {};
  if (m_hPicture && GetEnhMetaFileDescriptionA(m_hPicture, sizeof parts, parts) > 0) {
    const char* first = parts;
    // The description is two strings, each ended by a null character: with "Draw" and "Map" the
    // second starts at 4 + 1 = 5.
    const char* second = first + std::strlen(first) + 1;
    std::snprintf(buf, sizeof buf, "\"%s\", \"%s\"", first, second);
    // Copied out of buf because the full text is about to be written there.
    description = buf;
  }
  std::snprintf(buf, sizeof buf, "Type: Enhanced Metafile\r\n\r\nDescription: %s\r\n\r\nNumber of records: %d\r\n\r\nSize in bytes: %d",
                description.c_str(), static_cast<int>(header.nRecords), static_cast<int>(header.nBytes));
  return buf;
}

void DL_Metafile::UpdateBounds(bool, bool, bool, bool, bool, bool noUndo)
{
  DisplayObject::UpdateBounds(false, false, false, false, false, noUndo);
  SetBoundsFromFrame(this, m_frame, noUndo);
}

int DL_Metafile::GetFrameCorners(GPOINT out[4]) const { return FrameCorners(m_frame, out); }

int DL_Metafile::GetVertices(GPOINT** out) const
{
  // The result points into the object: the next call overwrites it, the caller must not free it,
  // and changing it does not move the frame.
  GetFrameCorners(m_cornerCopy);
  *out = m_cornerCopy;
  return 4;
}

void DL_Metafile::Draw(CProgressGDC* dc)
{
  if (IsHidden())
    return;
  if (!m_hPicture)
    ThrowInternalErrorAt("DL_Metafile", 318);
  SendExportAttributes(dc, this);
  if (m_pTransform) {
    dc->PushCTM();
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
  }
  const IMARECT frame{m_frame.left, m_frame.top, m_frame.right, m_frame.bottom};
  IMARECT played{};
  // If playing fails, the last played rectangle stays. The lock is taken after the drawing, so
  // other threads do not wait for a long picture.
  if (dc->WinEnhMetafile(m_hPicture, &frame, &played)) {
    std::lock_guard<std::mutex> lock(g_playedLock);
    m_played = GRECT{played.left, played.top, played.right, played.bottom};
  }
  if (m_pTransform)
    dc->PopCTM();
}

// Plays the bytes first, so that bytes giving no picture return null and leave the list unchanged.
// Otherwise the object is made as an enhanced one, then marked as old format and given a copy of
// the bytes for saving.
DL_Metafile* CreateMetafileObject(CDisplayList* list, const BYTE* bits, size_t size, const GRECT& frame, int flags)
{
  HENHMETAFILE picture = bits && size ? PlayWindowsMetafile(bits, size) : nullptr;
  if (!picture)
    return nullptr;
  DL_Metafile* m = CreateEnhancedMetafileObject(list, picture, frame, flags);
  m->m_enhanced = false;
  m->m_oldBits.assign(bits, bits + size);
  return m;
}

DL_Metafile* CreateEnhancedMetafileObject(CDisplayList* list, HENHMETAFILE picture, const GRECT& frame, int flags)
{
  auto* m = new DL_Metafile;
  m->m_enhanced = true;
  m->m_hPicture = picture;
  m->m_frame = frame;
  // The redraw below takes its area from these bounds, so they come first.
  if (flags & 1)
    m->UpdateBounds(true, true, true, true, true, true);
  if (list) {
    CModelWriteScope write;
    list->AddObject(m);
  }
  CObjectDocument* doc = GetCurrentObjectDocument();
  if ((flags & 1) && doc)
    doc->InvalidateViews(&m->m_bounds);
  // An insertion is recorded once the object is in the list; without a list there is none to
  // record.
  if (list)
    RecordUndoObjectInsertion(m);
  MarkCurrentDocumentModified();
  return m;
}
