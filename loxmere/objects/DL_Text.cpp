/*
 * Implements text objects, both free texts and the PID and SID labels that belong to another
 * object. A text is an anchor, a font and a string; RecalcExtent measures the string into m_width
 * and m_box, ComputeTextFrame places that box around the anchor by alignment, and ComputeBounds
 * takes the frame through the transform to the page. The methods that change the text or font
 * therefore record the old values, measure, and then update the bounds, in that order. Measuring
 * goes through one shared context guarded by a lock, with an estimate when that context gives no
 * result.
 */
#include "objects/DL_Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "attributes/AttribArchive.h"
#include "attributes/MarkerFontEdits.h"
#include "attributes/Attributes.h"
#include "attributes/PageTransform.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "objects/CloneStyles.h"
#include "objects/DisplayList.h"
#include "objects/ExportAttributes.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "view/DrawingContexts.h"

IMPLEMENT_SERIAL(DL_Text, CObject, VERSIONABLE_SCHEMA | 1)

DL_Text::DL_Text() : DisplayObject(DOK_TEXT), m_pageUnitsPerPoint(g_logPerInch / 72.0) { m_font = FONTBUNDLE(); }

DL_Text::DL_Text(BYTE kind) : DisplayObject(kind), m_pageUnitsPerPoint(g_logPerInch / 72.0) {}

DL_Text::~DL_Text()
{
  // A label leaves its owner's slot.
  if (m_pOwner) {
    // Only the PID and SID kinds have a slot in the owner. The slot is cleared only if it still
    // points to this label, so that another label put there in the meantime keeps its place.
    DL_Text** slot = m_kind == DOK_PID ? m_pOwner->PIDLabelRef()
                     : m_kind == DOK_SID ? m_pOwner->SIDLabelRef() : nullptr;
    if (slot && *slot == this)
      *slot = nullptr;
    m_pOwner = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Record

void DL_Text::Serialize(CArchive& ar)
{
  // The reading part below must follow the order in which the fields are written here.
  SerializeHeader(ar);
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    ar << m_anchor.x << m_anchor.y << m_width << m_box.left << m_box.top << m_box.right << m_box.bottom;
    WriteFontBundle(ar, &m_font);
    ar << m_labelFlags;
    WriteArchiveString(ar, m_text);
    // The owner's identifier when it went into this stream before the label
    // (owners precede their labels in a list); 0 otherwise.
    const DWORD owner = m_pOwner && ctx ? ctx->ids.Find(m_pOwner) : 0;
    ar << m_pageUnitsPerPoint << owner;
    return;
  }
  // Read into locals: a record cut short leaves the object as it was.
  GPOINT anchor;
  double width;
  GRECT box;
  FONTBUNDLE font;
  WORD flags;
  CString text;
  double perPoint;
  DWORD owner;
  ar >> anchor.x >> anchor.y >> width >> box.left >> box.top >> box.right >> box.bottom;
  if (GetAttribStreamContext()) {
    ReadFontBundle(ar, &font);
  } else {
    // A stream without style tables (a list read alone): the font index
    // stays as stored.
    DWORD color, reserved, bk;
    ar >> font.flags >> font.font >> font.height >> color >> reserved >> bk;
    font.color = color;
    font.reserved = reserved;
    font.bkColor = bk;
  }
  ar >> flags;
  ReadArchiveString(ar, text);
  ar >> perPoint >> owner;
  // The owner is resolved from its own label references by the list.
  (void)owner;
  // This test and the next throw before any member is assigned. Infinite and NaN values need their
  // own test because a NaN is not caught by a comparison such as width < 0.
  if (!std::isfinite(width) || !std::isfinite(perPoint) || !std::isfinite(anchor.x) || !std::isfinite(anchor.y))
    AfxThrowArchiveException(CArchiveException::badIndex, nullptr);
  // What the text's frame is made of: an alignment word with no horizontal
  // alignment (3), a negative width or a box turned over is a damaged file.
  if ((font.flags & 0x03) == 0x03 || width < 0 || !std::isfinite(box.left) || !std::isfinite(box.top) ||
      !std::isfinite(box.right) || !std::isfinite(box.bottom) || box.bottom < box.top)
    AfxThrowArchiveException(CArchiveException::badIndex, nullptr);
  // All four are lengths on the page and have to grow together. The font height is not scaled: it
  // is in points, and the larger page size per point enlarges the text.
  if (ctx && ctx->factor != 1.0) {
    ctx->ScalePoint(&anchor);
    ctx->ScaleDoubleRect(&box);
    width *= ctx->factor;
    perPoint *= ctx->factor;
  }
  m_anchor = anchor;
  m_width = width;
  m_box = box;
  m_font.CopyFields(font);
  m_labelFlags = flags;
  m_text = text;
  m_pageUnitsPerPoint = perPoint;
  // The text is measured anew, which replaces the stored width and box. The bounds come second
  // because they are built from those two values.
  RecalcExtent();
  ComputeBounds();
}

// The copy takes over the measured width and box instead of measuring again.
DisplayObject* DL_Text::Clone(CDisplayList* target)
{
  auto* t = new DL_Text(m_kind);
  CopyBaseTo(t);
  t->m_pList = nullptr;
  t->m_anchor = m_anchor;
  t->m_width = m_width;
  t->m_box = m_box;
  t->m_font.CopyFields(m_font);
  // The merge changes the copy's font, so it has to run after the source font has been copied into
  // it.
  MergeCloneFont(m_pList, target, &t->m_font);
  t->m_labelFlags = m_labelFlags;
  t->m_text = m_text;
  t->m_pageUnitsPerPoint = m_pageUnitsPerPoint;
  AppendRecorded(target, t);
  return t;
}

// The font is not among these values; the methods here that change it record it themselves.
void DL_Text::RecordUndo()
{
  RecordUndoBase();
  RecordUndoValue(&m_anchor);
  RecordUndoValue(&m_pageUnitsPerPoint);
  RecordUndoValue(&m_width);
  RecordUndoValue(&m_box);
  RecordUndoString(&m_text);
}

// ---------------------------------------------------------------------------
// Kind, information and attributes

void DL_Text::ApplyKindShown()
{
  bool shown = KindShownInList();
  // A SID label with this flag stays visible even when its kind is switched off in the list.
  if (m_kind == DOK_SID && (m_labelFlags & TLF_SID_KEPT))
    shown = true;
  if (shown)
    m_flags &= static_cast<BYTE>(~DOF_HIDDEN);
  else
    m_flags |= DOF_HIDDEN;
}

CString DL_Text::GetDescription() const
{
  CString s = GetTypeName();
  // A text reading Harbour is described as the type name followed by ("Harbour"); an empty text
  // gives the type name alone.
  if (!m_text.IsEmpty()) {
    s += " (\"";
    s += m_text;
    s += "\")";
  }
  return s;
}

// The result is 0 for an answer in out, 4 for the font record and -1 for an unknown code. The
// number behind value is written only for code 8, so callers must not rely on it for the others.
int DL_Text::GetInfoValue(int code, CString& out, double* value)
{
  switch (code) {
    case 0:
      out = GetTypeName();
      return 0;
    case 2:
      out = m_text;
      return 0;
    case 3:
      out = GetAttrib1();
      return 0;
    case 4:
      out = GetAttrib2();
      return 0;
    case 7:
      out = "";
      return 4;  // the font record
    case 8:
      out = "1";
      if (value)
        *value = 1;
      return 0;
    case 13:
      out = GetHyperlink();
      return 0;
    default:
      out = "NA";
      return -1;
  }
}

bool DL_Text::SupportsAttribute(int code) const { return code == 2 || code == 3 || code == 4 || code == 13; }

bool DL_Text::SetAttributeText(int code, const char* text)
{
  switch (code) {
    case 2: {
      const char* t = text ? text : "";
      // Replacing an empty text by an empty one is no change, and no undo step is opened for it.
      if (m_text.IsEmpty() && !*t)
        return false;
      // The scope has to be open before SetText runs: an empty text removes the object, and
      // without a transaction it would be deleted at once. Nothing after the call touches a
      // member.
      CUndoScope undo(7326);
      SetText(t);
      undo.End(true);
      return true;
    }
    case 3:
      return SetAttrib1(text);
    case 4:
      return SetAttrib2(text);
    case 13:
      return SetHyperlink(text);
    default:
      return false;
  }
}

bool DL_Text::PrepareLabelLinks(CIdPairArray& table, DWORD identifier)
{
  // Free texts have no owner that refers to them, so only ID labels enter the table, under the
  // identifier given by the caller.
  if (IsIDLabel())
    table.Add(identifier, this);
  return true;
}

// ---------------------------------------------------------------------------
// Geometry

GRECT ComputeTextFrame(const GPOINT& anchor, double width, const GRECT& box, WORD alignment, bool flipped)
{
  // Serialize refuses records that break these conditions, so a text loaded from a file does not
  // end up here with them.
  if (width < 0 || box.bottom < box.top)
    ThrowInternalErrorAt("DL_Text", 1107);
  double h = 0;
  // The shift is relative to the anchor: a text 100 wide moves by 0, -50 or -100, which puts the
  // anchor at its left end, its middle or its right end.
  switch (alignment & 0x03) {
    case 0:
      break;
    case 1:
      h = -width / 2;
      break;
    case 2:
      h = -width;
      break;
    default:
      ThrowInternalErrorAt("DL_Text", 1126);
  }
  double v = 0;
  // The box is relative to the baseline. With a top of -80 and a bottom of 20, the frame runs from
  // the anchor's y by 0 to 100 for 0, by -80 to 20 for 4 (the baseline is at the anchor), by -100
  // to 0 for 8, and by -50 to 50 for the centred case.
  switch (alignment & 0x0C) {
    case 0:
      v = -box.top;
      break;
    case 4:
      break;
    case 8:
      v = -box.bottom;
      break;
    default:
      v = -(box.top + box.bottom) / 2;
      break;
  }
  GRECT r;
  r.left = anchor.x + h + box.left;
  r.right = anchor.x + h + box.right;
  if (!flipped) {
    r.top = anchor.y + v + box.top;
    r.bottom = anchor.y + v + box.bottom;
  } else {
    // The offsets are mirrored about the anchor, so top comes out larger than bottom. Callers that
    // need an ordered rectangle have to swap the two, as ComputeBounds and Draw do.
    r.top = anchor.y - (v + box.top);
    r.bottom = anchor.y - (v + box.bottom);
  }
  return r;
}

bool DL_Text::GetFrameRect(GRECT* out) const
{
  *out = ComputeTextFrame(m_anchor, m_width, m_box, GetAlignment(), (m_labelFlags & TLF_FLIPPED) != 0);
  return true;
}

// This writes m_bounds without an undo record; UpdateBounds is the way in that records first. The
// extent must be up to date by then.
void DL_Text::ComputeBounds()
{
  GRECT frame;
  GetFrameRect(&frame);
  // A flipped frame runs upwards: the bounds cover it either way.
  if (frame.top > frame.bottom)
    std::swap(frame.top, frame.bottom);
  TransformRectToPage(&m_bounds, &frame, m_pTransform, CurrentObjectDocumentOrDefault().GetObjectMatrix());
}

void DL_Text::UpdateBounds(bool a, bool b, bool c, bool d, bool e, bool noUndo)
{
  DisplayObject::UpdateBounds(a, b, c, d, e, noUndo);
  // The rectangle is recorded before ComputeBounds overwrites it.
  if (!noUndo)
    RecordUndoObjectRect(this);
  ComputeBounds();
}

namespace {

// Text is measured at this height in the measuring context and scaled to
// the page height: the page heights are far beyond what a glyph rasteriser
// takes (a point is about 13 889 page units).
constexpr double kMeasureHeight = 200.0;

// Guards the one measuring context in MeasureTextBlock, whose font and alignment are set anew for
// each measurement.
std::mutex g_measureLock;

}  // namespace

int FontAttribWord(const FONTBUNDLE& font, const vkc::CFontTable* table)
{
  // A null table means the global font table.
  const vkc::CFontTable* t = table ? table : &vkc::GetGlobalFontTable();
  vkc::FONTITEM item;
  int attrib = (font.flags & vkc::FONT_BOLD) ? 7 : 4;
  // Only the bits of 0x700 are taken from the table's entry, so its other bits cannot disturb the
  // 4 or 7 chosen above. A font missing from the table adds nothing.
  if (t->Get(font.font, &item))
    attrib += item.attrib & 0x700;
  if (font.flags & vkc::FONT_ITALIC)
    attrib += IMA_TA_ITALIC;
  if (font.flags & vkc::FONT_STRIKEOUT)
    attrib += IMA_TA_STRIKEOUT;
  if (font.flags & vkc::FONT_UNDERLINE)
    attrib += IMA_TA_UNDERLINE;
  return attrib;
}

// The result tells how the extent was found: true for a measured or an empty text, false for the
// estimate at the end. Both outputs are filled in either case.
bool MeasureTextBlock(const FONTBUNDLE& font, double pageHeight, const char* text, double* width, GRECT* box)
{
  *width = 0;
  *box = GRECT{0, 0, 0, 0};
  // The negated comparison also catches a NaN height. Such a height, like an empty text, gives a
  // zero extent and counts as measured.
  if (!(pageHeight > 0) || !text || !*text)
    return true;
  // A page height of 100 000 gives a factor of 500, so a text 300 wide in the measuring context is
  // 150 000 wide on the page.
  const double k = pageHeight / kMeasureHeight;
  {
    // The lock covers setting the font, setting the alignment and measuring, since another thread
    // could otherwise change the context between these steps.
    std::lock_guard<std::mutex> lock(g_measureLock);
    // One measuring context for the program's life (never destroyed: the
    // window system may be gone at exit).
    static CHdcGDC* measure = new CHdcGDC(nullptr);
    FONTBUNDLE rec;
    rec.CopyFields(font);
    // The alignment bits and the background are taken off so that the box is relative to the left
    // end of the baseline. ComputeTextFrame applies the alignment later; leaving it in here would
    // apply it twice.
    rec.flags = static_cast<WORD>(rec.flags & ~(vkc::FONT_BACKGROUND | 0x0F));
    const vkc::CFontTable* table = CurrentObjectDocumentOrDefault().GetFontTable();
    measure->SetFontAttributes(&rec, table, kMeasureHeight, FontAttribWord(font, table));
    measure->SetTextAlign(IMA_TA_LEFT | IMA_TA_BASELINE);
    IMARECT r;
    if (measure->MTXGetTextBounds(text, &r)) {
      *width = std::max(0.0, (r.right - r.left) * k);
      *box = GRECT{r.left * k, std::min(r.top, r.bottom) * k, r.right * k, std::max(r.top, r.bottom) * k};
      return true;
    }
  }
  // No window system: a fixed-proportion estimate of the same font, the
  // ascent 0.8 and descent 0.2 of the height, lines 1.2 heights apart and
  // half a height a character.
  int lines = 1;
  size_t longest = 0, current = 0;
  for (const char* p = text; *p; ++p) {
    // The carriage return of a CR LF pair is skipped so that the pair counts as one line break. A
    // lone CR or LF counts as one as well.
    if (*p == '\r' && p[1] == '\n')
      continue;
    if (*p == '\n' || *p == '\r') {
      ++lines;
      current = 0;
      continue;
    }
    // Continuation bytes of UTF-8 are not counted, so a letter stored in two bytes is one
    // character. For "ab", a line break and "cde" the longest line is 3, which gives a width of
    // 1.5 heights and a box from -0.8 to 1.4 heights.
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
      longest = std::max(longest, ++current);
  }
  *width = 0.5 * pageHeight * static_cast<double>(longest);
  *box = GRECT{0, -0.8 * pageHeight, *width, 0.2 * pageHeight + 1.2 * pageHeight * (lines - 1)};
  return false;
}

// The old extent is replaced without an undo record, so callers that can be undone record m_width
// and m_box first. The estimate is accepted like a measurement, as the result of MeasureTextBlock
// is not looked at.
void DL_Text::RecalcExtent()
{
  if (m_font.height == 0) {
    m_width = 0;
    m_box = GRECT{0, 0, 0, 0};
    return;
  }
  MeasureTextBlock(m_font, std::fabs(GetPageHeight()), m_text.c_str(), &m_width, &m_box);
}

// The point size is multiplied and the page units per point are divided by the same factor, so
// their product stays the same: 12 points at 13 889 units become 24 at 6944.5 for a factor of 2.
bool DL_Text::ScaleFontSize(double factor)
{
  if (factor == 0 || factor == 1)
    return false;
  const double f = std::fabs(factor);
  const double height = f * m_font.height;
  // A height of 720 points or more is refused before anything is recorded or changed; written this
  // way, the test refuses a NaN too.
  if (!(height < 720))
    return false;
  RecordUndoValue(&m_font.height);
  RecordUndoValue(&m_pageUnitsPerPoint);
  m_font.height = height;
  m_pageUnitsPerPoint /= f;
  return true;
}

// The bounds come last because they depend on the new transform. A scale that ScaleFontSize
// refuses leaves the font as it was, while the transform still applies.
void DL_Text::SetTransform(const CAffine2D* m, int mode, double scale, bool, bool recordUndo)
{
  ComposeTransform(m, mode, recordUndo, "DL_Text", 930);
  ScaleFontSize(scale);
  MarkCurrentDocumentModified();
  UpdateBounds(true, true, false, true, true, !recordUndo);
}

bool DL_Text::SetFontBundle(const FONTBUNDLE* font, WORD mask, bool update)
{
  // MergeTextAttributes and RecalcExtent overwrite these three, so they are recorded first. With
  // update off, m_bounds stay at the old extent until the caller renews them.
  RecordUndoValue(&m_font);
  RecordUndoValue(&m_width);
  RecordUndoValue(&m_box);
  MergeTextAttributes(&m_font, mask, font);
  RecalcExtent();
  if (update)
    UpdateBounds(true, true, false, true, true, false);
  MarkCurrentDocumentModified();
  return true;
}

void DL_Text::SetText(const char* text)
{
  const char* t = text ? text : "";
  RecordUndoString(&m_text);
  CObjectDocument* doc = GetCurrentObjectDocument();
  // The old bounds are copied because the area they cover has to be redrawn after m_bounds have
  // changed.
  const RECT old = m_bounds;
  if (!*t) {
    // The removal clears the owner's reference (recorded); without an open
    // transaction the object is deleted here.
    if (doc)
      doc->InvalidateViews(&old);
    // The object may be gone after this call, so the rest of this branch must not use a member.
    UndoableRemoveObject(this, nullptr);
    MarkCurrentDocumentModified();
    return;
  }
  RecordUndoValue(&m_width);
  RecordUndoValue(&m_box);
  // An equal text skips only the assignment. Measuring and redrawing still follow, which
  // EditTextProperties needs when just the font has changed.
  if (std::strcmp(m_text.c_str(), t) != 0)
    m_text = t;
  RecalcExtent();
  UpdateBounds(true, true, false, true, true, false);
  if (doc) {
    // One rectangle around the old and new bounds clears the former text and shows the new one.
    RECT both = old;
    both.left = std::min(both.left, m_bounds.left);
    both.top = std::min(both.top, m_bounds.top);
    both.right = std::max(both.right, m_bounds.right);
    both.bottom = std::max(both.bottom, m_bounds.bottom);
    doc->InvalidateViews(&both);
  }
  MarkCurrentDocumentModified();
  MarkSelectionStale();
}

void DL_Text::EditProperties() { EditTextProperties(); }

bool DL_Text::EditTextProperties()
{
  // The dialog works directly on m_font, so the font has to be recorded before it opens.
  RecordUndoValue(&m_font);
  FONTBUNDLE before;
  before.CopyFields(m_font);
  const std::string oldText = m_text.c_str();
  std::string text = oldText;
  const WORD mask = EditFontAttributes(&m_font, &text, true, true);
  if (!mask && text == oldText)
    return false;  // cancelled, or nothing changed
  // The call is made even when only the font differs, since SetText does the measuring and
  // redrawing. A text emptied in the dialog removes the object, so nothing is read from it
  // afterwards.
  SetText(text.c_str());
  return true;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Export formats that take the ID labels as attributes, not as drawing.
bool ExportLeavesOutLabels(CProgressGDC* dc)
{
  // Contexts of another class, and file names without a dot, count as formats that draw the
  // labels. The extension is what follows the last dot, compared without regard to case, so
  // "plan.SHP" matches.
  auto* exp = dynamic_cast<CExportGDC*>(dc);
  if (!exp)
    return false;
  const std::string& name = exp->GetFileName();
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos)
    return false;
  const char* ext = name.c_str() + dot + 1;
  return strcasecmp(ext, "shp") == 0 || strcasecmp(ext, "mif") == 0 || strcasecmp(ext, "vki") == 0;
}

}  // namespace

void DL_Text::Draw(CProgressGDC* dc)
{
  if (IsHidden() || m_text.IsEmpty())
    return;
  if (dc->GetGDCType() == GDC_EXPORT && IsIDLabel() && ExportLeavesOutLabels(dc))
    return;
  SendExportAttributes(dc, this);
  if (m_pTransform) {
    // The background box and the text are both given in the text's own coordinates; the context
    // applies the transform until the matching pop at the end.
    dc->PushCTM();
    IMAXFORM xf{m_pTransform->m11, m_pTransform->m12, m_pTransform->m21, m_pTransform->m22, m_pTransform->dx,
                m_pTransform->dy};
    dc->SetCTM(&xf, 1);
  }
  const CObjectDocument& doc = DrawingObjectDocument();
  const vkc::CFontTable* table = doc.GetFontTable();
  const double height = std::fabs(GetPageHeight());
  // Any flag bit from 0x1000 upwards turns on the background box, which is drawn first so that the
  // text lies on top of it.
  if (m_font.flags > 4095) {
    GRECT frame;
    GetFrameRect(&frame);
    if (frame.top > frame.bottom)
      std::swap(frame.top, frame.bottom);
    FILLBUNDLE fill;
    InitDefaultFillBundle(&fill);
    fill.fgColor = m_font.bkColor;
    fill.bkMode = vkc::FILL_OPAQUE;
    fill.pattern = vkc::FP_SOLID;
    LINEBUNDLE line;
    InitDefaultLineBundle(&line);
    // The box is fill alone; without this line style the default line would draw a border around
    // it.
    line.style = vkc::LS_INVISIBLE;
    dc->SetFillBundle(&fill, doc.GetFillPatternTable());
    dc->SetLineBundle(&line, doc.GetLineStyleTable());
    // Rounding goes outwards here, so the box covers the whole frame.
    dc->Rectangle(std::floor(frame.left), std::floor(frame.top), std::ceil(frame.right), std::ceil(frame.bottom));
  }
  // A text of zero height draws no characters, though its background box may already have been
  // drawn.
  if (height > 0) {
    FONTBUNDLE rec;
    rec.CopyFields(m_font);
    rec.flags = static_cast<WORD>(rec.flags & ~vkc::FONT_BACKGROUND);  // the box is drawn above
    dc->SetFontAttributes(&rec, table, height, FontAttribWord(m_font, table));
    dc->MTXTextOutAt(m_anchor, m_text.c_str());
  }
  if (m_pTransform)
    dc->PopCTM();
}

// ---------------------------------------------------------------------------

DL_Text* MakeTextObject(BYTE kind, const char* text, const RECT& bounds)
{
  // The new object is in no list yet and goes to the caller. Its extent comes from the rectangle,
  // not from measuring, so a later RecalcExtent replaces it.
  auto* t = new DL_Text(kind);
  t->m_text = text;
  t->m_bounds = bounds;
  // The block is the rectangle itself, hung from its top left corner.
  t->m_anchor = GPOINT{static_cast<double>(bounds.left), static_cast<double>(bounds.top)};
  // The values are widened to double before subtracting, so that distant edges cannot overflow a
  // LONG, and negative sizes become 0 as ComputeTextFrame requires. Bounds of 10, 20, 110, 50 give
  // a width of 100 and a box of 0, 0, 100, 30.
  t->m_width = std::max(0.0, static_cast<double>(bounds.right) - bounds.left);
  t->m_box = GRECT{0, 0, t->m_width, std::max(0.0, static_cast<double>(bounds.bottom) - bounds.top)};
  return t;
}
