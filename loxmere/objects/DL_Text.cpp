#include "objects/DL_Text.h"

#include <cmath>

#include "base/UndoEntries.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "core/Globals.h"

IMPLEMENT_SERIAL(DL_Text, CObject, VERSIONABLE_SCHEMA | 1)

DL_Text::DL_Text() : DisplayObject(DOK_TEXT), m_pageUnitsPerPoint(g_logPerInch / 72.0) { m_font = FONTBUNDLE(); }

DL_Text::DL_Text(BYTE kind) : DisplayObject(kind), m_pageUnitsPerPoint(g_logPerInch / 72.0) {}

bool DL_Text::ScaleFontSize(double factor)
{
  if (factor == 0 || factor == 1)
    return false;
  const double f = std::fabs(factor);
  const double height = f * m_font.height;
  if (!(height < 720))
    return false;
  RecordUndoValue(&m_font.height);
  RecordUndoValue(&m_pageUnitsPerPoint);
  m_font.height = height;
  m_pageUnitsPerPoint /= f;
  return true;
}

DL_Text::~DL_Text()
{
  // A label leaves its owner's slot.
  if (m_pOwner) {
    DL_Text** slot = m_kind == DOK_PID ? m_pOwner->PIDLabelRef()
                     : m_kind == DOK_SID ? m_pOwner->SIDLabelRef() : nullptr;
    if (slot && *slot == this)
      *slot = nullptr;
    m_pOwner = nullptr;
  }
}

void DL_Text::Serialize(CArchive& ar)
{
  SerializeHeader(ar);
  if (ar.IsStoring()) {
    ar << m_anchor.x << m_anchor.y << m_alignment << m_labelFlags;
    WriteArchiveString(ar, m_text);
    ar << m_font.flags << static_cast<WORD>(m_font.font) << m_font.height << m_font.color
       << m_font.reserved << m_font.bkColor;
    return;
  }
  ar >> m_anchor.x >> m_anchor.y >> m_alignment >> m_labelFlags;
  ReadArchiveString(ar, m_text);
  WORD font;
  ar >> m_font.flags >> font >> m_font.height >> m_font.color >> m_font.reserved >> m_font.bkColor;
  m_font.font = static_cast<SHORT>(font);
  if (CObjectStreamContext* ctx = GetObjectStreamContext())
    ctx->ScalePoint(&m_anchor);
}

DisplayObject* DL_Text::Clone(CDisplayList* target)
{
  auto* t = new DL_Text(m_kind);
  CopyBaseTo(t);
  t->m_pList = nullptr;
  t->m_anchor = m_anchor;
  t->m_alignment = m_alignment;
  t->m_labelFlags = m_labelFlags;
  t->m_text = m_text;
  t->m_font = m_font;
  t->m_pageUnitsPerPoint = m_pageUnitsPerPoint;
  AppendRecorded(target, t);
  return t;
}

void DL_Text::RecordUndo()
{
  RecordUndoBase();
  RecordUndoBytes(&m_anchor, sizeof m_anchor);
  RecordUndoBytes(&m_pageUnitsPerPoint, sizeof m_pageUnitsPerPoint);
  RecordUndoString(&m_text);
}

int DL_Text::GetInfoValue(int code, CString& out, double* value)
{
  if (code == 0) {
    out = GetTypeName();
    return 0;
  }
  if (code == 8) {
    out = "1";
    if (value)
      *value = 1;
    return 0;
  }
  return -1;
}

bool DL_Text::PrepareLabelLinks(CIdPairArray& table, DWORD identifier)
{
  if (IsIDLabel())
    table.Add(identifier, this);
  return true;
}

DL_Text* MakeTextObject(BYTE kind, const char* text, const RECT& bounds)
{
  auto* t = new DL_Text(kind);
  t->m_text = text;
  t->m_bounds = bounds;
  t->m_anchor = GPOINT{static_cast<double>(bounds.left), static_cast<double>(bounds.top)};
  return t;
}
