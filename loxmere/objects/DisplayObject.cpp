/*
 * Carries the state and behaviour that all drawable kinds share: flags, bounds, transform,
 * attribute texts and the tie to the owning list. Header records take their version, rescaling and
 * identifiers from the stream context that a scope object has made current on the thread. Label
 * references are stored as identifiers, kept pending while a record is read and turned into
 * pointers later through a table. Changes of selection or extent are passed on to the owning list,
 * whose caches depend on them.
 */
#include "objects/DisplayObject.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Legend.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "objects/ObjectUndo.h"
#include "shell/FrameServices.h"
#include "core/Messages.h"

namespace {

const char* const kKindNames[DOK_COUNT] = {
    "Area", "Curve", "Point", "Text", "Rectangle", "Rounded Rectangle", "Square", "Ellipse",
    "Circle", "Legend", "PID", "SID", "Bitmap", "Metafile", "Scale"};
// A kind's rank is the place of its name in alphabetical order, ignoring case: Area 0, Bitmap 1,
// Circle 2, up to Text 14. Both tables are indexed by kind, so a new kind or a changed name means
// updating both.
const int kKindRanks[DOK_COUNT] = {0, 3, 8, 14, 9, 10, 13, 4, 2, 5, 7, 12, 1, 6, 11};

thread_local CObjectStreamContext* t_streamContext = nullptr;
ShapeWrapperFactory g_shapeWrapperFactory = nullptr;

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("DisplayObject", line); }

}  // namespace

const char* GetKindDisplayName(int kind) { return kind >= 0 && kind < DOK_COUNT ? kKindNames[kind] : ""; }
// An unknown kind, such as the 255 of an object being destroyed, ranks 15, behind all real ones.
int GetKindSortRank(int kind) { return kind >= 0 && kind < DOK_COUNT ? kKindRanks[kind] : DOK_COUNT; }

// ---------------------------------------------------------------------------
// Stream context

void CObjectStreamContext::ScaleIntRect(RECT* r) const
{
  if (factor == 1.0)
    return;
  r->left = RoundToCoordRange(r->left * factor);
  r->top = RoundToCoordRange(r->top * factor);
  r->right = RoundToCoordRange(r->right * factor);
  r->bottom = RoundToCoordRange(r->bottom * factor);
}

void CObjectStreamContext::ScalePoint(GPOINT* p) const
{
  if (factor == 1.0)
    return;
  p->x *= factor;
  p->y *= factor;
}

void CObjectStreamContext::ScalePoints(GPOINT* p, int n) const
{
  if (factor == 1.0)
    return;
  for (int i = 0; i < n; ++i)
    ScalePoint(p + i);
}

void CObjectStreamContext::ScaleDoubleRect(GRECT* r) const
{
  if (factor == 1.0)
    return;
  r->left *= factor;
  r->top *= factor;
  r->right *= factor;
  r->bottom *= factor;
}

CObjectStreamContext* GetObjectStreamContext() { return t_streamContext; }

// Scopes nest: each keeps the context it replaced and its destructor puts that back, so they must
// end in reverse order. The context is not owned and must outlive the scope.
CObjectStreamScope::CObjectStreamScope(CObjectStreamContext* context) : m_previous(t_streamContext)
{
  t_streamContext = context;
}

CObjectStreamScope::~CObjectStreamScope() { t_streamContext = m_previous; }

CArchive& WriteArchiveString(CArchive& ar, const CString& s) { return ar << s; }
CArchive& ReadArchiveString(CArchive& ar, CString& s) { return ar >> s; }

DisplayObject* CIdPairArray::Lookup(DWORD id, int* hint, bool consume)
{
  // 0 also marks a consumed pair, so searching for it could return a pair that is already used up.
  if (id == 0)
    return nullptr;
  int n = GetSize();
  int start = (hint && *hint >= 0 && *hint < n) ? *hint : 0;
  for (int k = 0; k < n; ++k) {
    // Wraps round: with 5 pairs and a hint of 3 the order is 3, 4, 0, 1, 2. A hint out of range
    // starts at 0, and a miss leaves it unchanged.
    int i = (start + k) % n;
    if (m_pairs[static_cast<size_t>(i)].id == id) {
      if (hint)
        *hint = i;
      if (consume)
        m_pairs[static_cast<size_t>(i)].id = 0;
      return m_pairs[static_cast<size_t>(i)].object;
    }
  }
  return nullptr;
}

ShapeWrapperFactory SetShapeWrapperFactory(ShapeWrapperFactory factory)
{
  ShapeWrapperFactory old = g_shapeWrapperFactory;
  g_shapeWrapperFactory = factory;
  return old;
}

// ---------------------------------------------------------------------------
// Construction

DisplayObject::DisplayObject(BYTE kind) : m_kind(kind) { RectSetEmpty(&m_bounds); }

// The wrapper is detached before its reference is released, in case others still hold it. m_pList
// must be null or a list that still contains this object, because the object is looked up there
// and removed.
DisplayObject::~DisplayObject()
{
  if (m_pAutoShape) {
    m_pAutoShape->DetachModel();
    m_pAutoShape->Release();
    m_pAutoShape = nullptr;
  }
  if (m_pList) {
    CModelWriteScope write;
    POSITION pos = m_pList->FindObject(this);
    if (!pos) {
      m_pList = nullptr;
      InternalError(59);
    }
    m_pList->OnRemovePosition(pos);
    m_pList->RemoveAt(pos, this);
    m_pList->MarkStale();
    m_pList = nullptr;
  }
  delete m_pTransform;
  m_pTransform = nullptr;
  m_kind = DOK_DESTROYED;
}

// Leaves out the wrapper, which stays with the source, and the selected flag. The target gets the
// list pointer without being inserted in that list; since the destructor searches the list, the
// caller has to insert the copy or change the pointer.
void DisplayObject::CopyBaseTo(DisplayObject* target) const
{
  target->m_pList = m_pList;
  target->m_kind = m_kind;
  target->m_flags = static_cast<BYTE>(m_flags & ~DOF_SELECTED);
  target->m_bounds = m_bounds;
  target->Attrib1 = Attrib1;
  target->Attrib2 = Attrib2;
  target->HyperlinkStr = HyperlinkStr;
  // Without this reset an old transform of the target would survive when the source has none.
  if (target->m_pTransform)
    target->m_pTransform->SetIdentity();
  if (m_pTransform)
    *target->EnsureTransform() = *m_pTransform;
}

void DisplayObject::RecordUndoBase()
{
  RecordUndoObjectRect(this);
  if (m_pTransform)
    RecordUndoTransform(this);
}

CAffine2D* DisplayObject::EnsureTransform()
{
  if (!m_pTransform)
    m_pTransform = new CAffine2D(kIdentityAffine);
  return m_pTransform;
}

void DisplayObject::MarkSelectionStale() const
{
  if (m_pList)
    m_pList->MarkSelectionStale();
}

void DisplayObject::MarkExtentStale() const
{
  if (m_pList)
    m_pList->MarkExtentStale();
}

// ---------------------------------------------------------------------------
// Header record

namespace {

// Kinds that one class holds share a class number.
// The kinds one class holds: texts and both ID labels; the five solids.
int KindClass(BYTE kind)
{
  if (kind == DOK_PID || kind == DOK_SID)
    return DOK_TEXT;
  if (kind >= DOK_RECT && kind <= DOK_CIRCLE)
    return DOK_RECT;
  return kind;
}

// The class that holds a kind (null for kinds without a class of their
// own here). Reading names every class, so every kind a list can hold is in
// any program that reads lists.
const CRuntimeClass* GetKindClass(int kind)
{
  switch (kind) {
    case DOK_AREA:
      return RUNTIME_CLASS(DL_Area);
    case DOK_CURVE:
      return RUNTIME_CLASS(DL_Curve);
    case DOK_POINT:
      return RUNTIME_CLASS(DL_Point);
    case DOK_TEXT:
    case DOK_PID:
    case DOK_SID:
      return RUNTIME_CLASS(DL_Text);
    case DOK_RECT:
    case DOK_ROUNDRECT:
    case DOK_SQUARE:
    case DOK_ELLIPSE:
    case DOK_CIRCLE:
      return RUNTIME_CLASS(DL_Solid);
    case DOK_LEGEND:
      return RUNTIME_CLASS(DL_Legend);
    case DOK_BITMAP:
      return RUNTIME_CLASS(DL_Bitmap);
    case DOK_METAFILE:
      return RUNTIME_CLASS(DL_Metafile);
    case DOK_SCALE:
      return RUNTIME_CLASS(DL_Scale);
    default:
      return nullptr;
  }
}

}  // namespace

void DisplayObject::Serialize(CArchive& ar) { SerializeHeader(ar); }

// Both branches must keep the same fields in the same order. Reading expects a newly made object:
// m_kind must already hold a kind of its class, and a record without a transform does not reset an
// existing one.
void DisplayObject::SerializeHeader(CArchive& ar)
{
  CObjectStreamContext* ctx = GetObjectStreamContext();
  if (ar.IsStoring()) {
    DWORD listId = ctx ? ctx->Id(m_pList) : 0;
    ar << m_kind << m_flags;
    ar << static_cast<int>(m_bounds.left) << static_cast<int>(m_bounds.top)
       << static_cast<int>(m_bounds.right) << static_cast<int>(m_bounds.bottom);
    ar << listId;
    if (m_pTransform) {
      ar << static_cast<BYTE>(1);
      ar << m_pTransform->m11 << m_pTransform->m12 << m_pTransform->m21 << m_pTransform->m22
         << m_pTransform->dx << m_pTransform->dy;
    } else {
      ar << static_cast<BYTE>(0);
    }
    WriteArchiveString(ar, Attrib1);
    WriteArchiveString(ar, Attrib2);
    WriteArchiveString(ar, HyperlinkStr);
    return;
  }
  BYTE kind;
  ar >> kind;
  // The kind byte must be one the object's class holds (a text holds the
  // free text and both ID labels): any other is a damaged record.
  const CRuntimeClass* holder = kind < DOK_COUNT ? GetKindClass(kind) : nullptr;
  // Kind 10 read by a text passes, as KindClass gives 3 for both, and makes it a PID label; kind 4
  // gives 4 against 3 and throws.
  if (kind >= DOK_COUNT || KindClass(kind) != KindClass(m_kind) || (holder && holder != GetRuntimeClass()))
    AfxThrowArchiveException(CArchiveException::badClass);
  m_kind = kind;
  ar >> m_flags;
  // The selected bit is stored with the other flags but dropped here, since the list has not been
  // told of any selection.
  m_flags &= static_cast<BYTE>(~DOF_SELECTED);
  int l, t, r, b;
  ar >> l >> t >> r >> b;
  m_bounds = RECT{l, t, r, b};
  if (ctx)
    ctx->ScaleIntRect(&m_bounds);
  DWORD listId;
  // Read only to step over it; the link to the list is not set from the record.
  ar >> listId;
  BYTE hasTransform;
  ar >> hasTransform;
  if (hasTransform) {
    CAffine2D m;
    ar >> m.m11 >> m.m12 >> m.m21 >> m.m22 >> m.dx >> m.dy;
    // Only the shift is a page distance; the other four numbers are ratios. With factor 2, dx 100
    // becomes 200. Scaling first lets the check below also catch a shift that overflowed.
    if (ctx && ctx->factor != 1.0) {
      m.dx *= ctx->factor;
      m.dy *= ctx->factor;
    }
    // A transform that cannot place anything (not finite, or singular) is
    // read as identity; an exact rotation such as {0, 1, -1, 0} stays.
    bool finite = std::isfinite(m.m11) && std::isfinite(m.m12) && std::isfinite(m.m21) &&
                  std::isfinite(m.m22) && std::isfinite(m.dx) && std::isfinite(m.dy);
    if (!finite || m.m11 * m.m22 - m.m12 * m.m21 == 0.0)
      m.SetIdentity();
    *EnsureTransform() = m;
  }
  // Without a context the record is taken to be in the current version, so the three strings are
  // expected.
  int version = ctx ? ctx->fileVersion : kCurrentFileVersion;
  if (version >= 500) {
    ReadArchiveString(ar, Attrib1);
    ReadArchiveString(ar, Attrib2);
    ReadArchiveString(ar, HyperlinkStr);
  } else {
    Attrib1.Empty();
    Attrib2.Empty();
    HyperlinkStr.Empty();
  }
}

// ---------------------------------------------------------------------------
// Virtual base behaviour

HRESULT DisplayObject::QueryShapeInterface(const void* iid, void** out)
{
  if (!m_pAutoShape && g_shapeWrapperFactory)
    m_pAutoShape = g_shapeWrapperFactory(this);
  if (!m_pAutoShape) {
    if (out)
      *out = nullptr;
    return E_FAIL;
  }
  return m_pAutoShape->QueryInterface(iid, out);
}

// Does nothing when the object already has the wanted state, so a SID label that follows its owner
// is switched only along with a real change. The label's own call records its undo and redraws its
// area.
void DisplayObject::SetVisible(bool visible, bool notify)
{
  if (visible == !IsHidden())
    return;
  RecordUndoObjectFlags(this);
  RECT dirty = m_bounds;
  m_flags ^= DOF_HIDDEN;
  MarkExtentStale();
  // A PID or SID label shown or hidden: its owner's labels are placed again
  // (a lone label centres, a pair stacks).
  if (IsIDLabel())
    if (DisplayObject* owner = static_cast<DL_Text*>(this)->m_pOwner)
      PlaceObjectIDLabels(owner, &dirty);
  if (notify)
    if (CFrameServices* frame = GetFrameServices())
      frame->ObjectVisibilityChanged(this);
  // A SID label that follows its owner takes the same visibility.
  if (DL_Text* sid = GetSIDLabel())
    if (sid->m_labelFlags & 0x02)
      sid->SetVisible(visible, notify);
  if (CObjectDocument* doc = GetCurrentObjectDocument())
    doc->InvalidateViews(&dirty);
}

void DisplayObject::GetCenter(GPOINT* out) const
{
  // Halves are kept, so 3 and 6 give 4.5, and adding in double keeps large coordinates from
  // overflowing an integer.
  out->x = (static_cast<double>(m_bounds.left) + m_bounds.right) / 2;
  out->y = (static_cast<double>(m_bounds.top) + m_bounds.bottom) / 2;
}

// The base ignores all six switches and does not compute m_bounds; it only marks the list's caches
// stale.
void DisplayObject::UpdateBounds(bool, bool, bool, bool, bool, bool)
{
  MarkExtentStale();
  if (IsSelected())
    MarkSelectionStale();
}

void DisplayObject::AddMapTypeObjectExtent()
{
  RECT r;
  if (m_pList && CurrentObjectDocumentOrDefault().GetMapTypeObjectExtent(this, &r))
    RectUnion(&m_bounds, &r);
}

void DisplayObject::Select(int, bool, bool notifyPanes)
{
  // The list is told only when the flag really changes, so selecting an object twice is noted
  // once.
  if (!IsSelected()) {
    m_flags |= DOF_SELECTED;
    if (m_pList)
      m_pList->NoteSelected(this);
  }
  // The managers and the inspector show the new selection (also when the
  // object was selected already).
  if (notifyPanes && m_pList)
    m_pList->NotifySelectionFollowed();
}

void DisplayObject::Deselect(bool, bool notifyPanes)
{
  if (IsSelected()) {
    m_flags &= static_cast<BYTE>(~DOF_SELECTED);
    if (m_pList)
      m_pList->NoteDeselected(this);
  }
  if (notifyPanes && m_pList)
    m_pList->NotifySelectionFollowed();
}

// Returns 0 for a miss, 1 for a hit on a selected object and 2 on an unselected one. With touch,
// shared edges are enough: a rectangle from 0 to 10 hits bounds from 10 to 20. Otherwise the
// bounds must lie wholly inside.
int DisplayObject::HitTestRect(const RECT* r, bool touch, bool) const
{
  if (r->right < m_bounds.left || m_bounds.right < r->left || r->bottom < m_bounds.top ||
      m_bounds.bottom < r->top)
    return 0;
  if (!touch && !(m_bounds.left >= r->left && m_bounds.right <= r->right && m_bounds.top >= r->top &&
                  m_bounds.bottom <= r->bottom))
    return 0;
  return IsSelected() ? 1 : 2;
}

double DisplayObject::GetValue() const { return DBL_MAX; }

void DisplayObject::EditProperties()
{
  g_errFile = "DisplayObject";
  g_errLine = 782;
  ReportError(5022);
}

bool DisplayObject::KindShownInList() const { return m_pList ? m_pList->IsKindShown(m_kind) : true; }

// Unlike SetVisible this makes no undo record, stale mark or redraw; those are left to the caller.
// An object in no list counts as shown.
void DisplayObject::ApplyKindShownBase()
{
  if (KindShownInList())
    m_flags &= static_cast<BYTE>(~DOF_HIDDEN);
  else
    m_flags |= DOF_HIDDEN;
}

void DisplayObject::DeselectIfKindHiddenBase()
{
  if (!KindShownInList() && IsSelected()) {
    // Clears the bit without NoteDeselected or a notice to the panes; the list is only told that
    // its selection cache is stale.
    m_flags &= static_cast<BYTE>(~DOF_SELECTED);
    MarkSelectionStale();
  }
}

// ---------------------------------------------------------------------------
// Non-virtual operations

CDocument* DisplayObject::GetDocument() const
{
  // The layer's document comes with the document classes; an object in no
  // list has none here.
  return nullptr;
}

DisplayObject* DisplayObject::GetParentObject() const
{
  // The owner is a display object only for a composite's list, so its kind must be tested before
  // the cast.
  if (m_pList && m_pList->GetOwnerKind() == DLO_COMPOSITE)
    return static_cast<DisplayObject*>(m_pList->GetOwner());
  return nullptr;
}

DisplayObject* DisplayObject::GetPrevInList() const
{
  if (!m_pList)
    return nullptr;
  POSITION pos = m_pList->FindObject(this);
  if (!pos)
    InternalError(903);
  // Steps pos back; at the head it becomes null, which means there is no previous object.
  m_pList->GetPrev(pos);
  return pos ? m_pList->GetObjectAt(pos) : nullptr;
}

// A missing label gives an empty text and still returns true; for an unknown code out is left
// alone.
bool DisplayObject::GetCommonInfoText(int code, CString& out) const
{
  switch (code) {
    case 0:
      out = GetTypeName();
      return true;
    case 1:
    case 2: {
      const DL_Text* label = code == 1 ? GetPIDLabel() : GetSIDLabel();
      out = label ? label->m_text : CString();
      return true;
    }
    case 3:
      out = Attrib1;
      return true;
    case 4:
      out = Attrib2;
      return true;
    case 13:
      out = HyperlinkStr;
      return true;
    default:
      return false;
  }
}

bool DisplayObject::SetAttributeTextBase(int code, const char* text)
{
  switch (code) {
    case 1:
    case 2: {
      // The label service creates, changes or deletes the label.
      const DL_Text* label = code == 1 ? GetPIDLabel() : GetSIDLabel();
      const char* t = text ? text : "";
      // Null counts as empty, and so does a missing label, so clearing a label that does not exist
      // opens no undo step.
      if (std::strcmp(label ? label->m_text.c_str() : "", t) == 0)
        return false;
      CUndoScope undo(7326);
      SetIDLabel(nullptr, this, t, code == 1, true, nullptr);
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

bool DisplayObject::SetText(CString& field, const char* text)
{
  if (std::strcmp(field.c_str(), text ? text : "") == 0)
    return false;
  CUndoScope undo(7326);
  // The old text has to be recorded before the assignment replaces it.
  RecordUndoString(&field);
  field = text ? text : "";
  undo.End(true);
  return true;
}

void DisplayObject::SplitHyperlink(CString& target, CString& description) const
{
  // The text map|Harbour gives target map and description Harbour; later bars stay in the
  // description. Without a bar both get the whole text.
  int bar = HyperlinkStr.Find('|');
  if (bar < 0) {
    target = HyperlinkStr;
    description = HyperlinkStr;
    return;
  }
  target = HyperlinkStr.Left(bar);
  description = HyperlinkStr.Mid(bar + 1);
}

// ---------------------------------------------------------------------------
// Label slots

void IDLabelSlots::Write(CArchive& ar) const
{
  CObjectStreamContext* ctx = GetObjectStreamContext();
  // Without a context both identifiers are written as 0, which reads back as no label.
  ar << static_cast<DWORD>(ctx && pid ? ctx->Id(pid) : 0);
  ar << static_cast<DWORD>(ctx && sid ? ctx->Id(sid) : 0);
}

void IDLabelSlots::Read(CArchive& ar)
{
  pid = sid = nullptr;
  ar >> pendingPID >> pendingSID;
}

// An owner enters itself only while an identifier is waiting. Resolve finds only what is already
// in the table, so the whole list has to be prepared before it.
bool IDLabelSlots::Prepare(DisplayObject* owner, CIdPairArray& table, DWORD identifier) const
{
  if (pendingPID || pendingSID)
    table.Add(identifier, owner);
  return true;
}

// When two owners name the same label, the first one resolved gets it and the other's slot ends
// null.
void IDLabelSlots::Resolve(DisplayObject* owner, CIdPairArray& table, int* hint)
{
  int localHint = 0;
  if (!hint)
    hint = &localHint;
  auto take = [&](DWORD& pending, DL_Text*& slot, BYTE kind) {
    // Looked up without consume, because the match may still fail the checks below; its pair is
    // used up only once the label is linked. An identifier of 0 finds nothing.
    DisplayObject* found = table.Lookup(pending, hint, false);
    pending = 0;
    // Only a label of the right kind that no other owner claimed links.
    if (found && found->m_kind == kind && !static_cast<DL_Text*>(found)->m_pOwner) {
      table[*hint].id = 0;  // consumed: the label has its owner
      slot = static_cast<DL_Text*>(found);
      slot->m_pOwner = owner;
    } else {
      slot = nullptr;
    }
  };
  take(pendingPID, pid, DOK_PID);
  take(pendingSID, sid, DOK_SID);
}

// Sets only the label's side of the link; the owner's slot is left to the caller.
void SetLabelOwner(DL_Text* label, DisplayObject* owner)
{
  if (label)
    label->m_pOwner = owner;
}
