#include "objects/DL_Text.h"

#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"

IMPLEMENT_SERIAL(DL_Text, CObject, VERSIONABLE_SCHEMA | 1)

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
  AppendRecorded(target, t);
  return t;
}

void DL_Text::RecordUndo()
{
  RecordUndoBase();
  RecordUndoBytes(&m_anchor, sizeof m_anchor);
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
