// The line, fill, font and marker format objects: each edits one attribute
// record in place and tells the object that handed it out what changed.
#include <cstdio>
#include <cstring>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "automation/AutoBase.h"
#include "core/Messages.h"

using namespace automation;
using namespace vkc;

namespace {

// What every format object shares: the record it edits, the style table of
// the record's document, the owner that hears of each change.
template <class Record, class Table>
class CAutoFormat : public CAutoObject {
public:
  CAutoFormat(const DispatchTable* table, Record* record, Table* styles, IAutomationOwner* owner, BYTE tag,
              const void* model)
      : CAutoObject(table, model), m_record(record), m_styles(styles), m_owner(owner), m_tag(tag)
  {
  }
  // The record goes: later calls are cut off.
  void DetachRecord()
  {
    m_record = nullptr;
    Disconnect();
  }
  // The record moved with its owner's array: later calls edit it there.
  void MoveRecord(void* record) { m_record = static_cast<Record*>(record); }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    IDispatch* d = m_owner ? m_owner->GetDispatch() : nullptr;
    if (d)
      d->AddRef();
    return HandOutOwned(d, out);
  }

protected:
  // After a put: the owner hears which fields changed.
  void Changed(DWORD mask, int rebuild)
  {
    if (m_owner)
      m_owner->OnChildChanged(m_record, mask, rebuild, m_tag);
  }
  Record* m_record;
  Table* m_styles;
  IAutomationOwner* m_owner;
  BYTE m_tag;
};

// What the record keeps: it tells the object that the record goes, and lets
// go of the record's reference.
template <class Object>
class FormatLink final : public vkc::IFormatWrapper, public IMovableRecordLink {
public:
  explicit FormatLink(Object* object) : object(object) {}
  void DetachRecord() override { object->DetachRecord(); }
  void MoveRecord(void* record) override { object->MoveRecord(record); }
  void Release() override
  {
    static_cast<IDispatch*>(object)->Release();
    delete this;
  }
  Object* object;
};

// The object of a record: made on the first request with the arguments
// given then, the same object afterwards (a reference for the caller).
template <class Object, class Record, class Table>
HRESULT FormatObjectOf(Record* record, Table* styles, IAutomationOwner* owner, BYTE tag, const void* model,
                       IDispatch** out)
{
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!record)
    return E_INVALIDARG;
  if (!record->wrapper)
    record->wrapper = new FormatLink<Object>(new Object(record, styles, owner, tag, model)); // the record's reference
  Object* object = static_cast<FormatLink<Object>*>(record->wrapper)->object;
  return object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

bool IsTrue(VARIANT_BOOL v) { return v == VARIANT_TRUE; }
VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : 0; }

// ---- line ----------------------------------------------------------------------------

class CAutoLineFormat final : public CAutoFormat<LINEBUNDLE, vkc::CLineStyleTable> {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLineFormat>("ILineFormat", [](DispatchTable& t) {
      t.Bind<&CAutoLineFormat::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLineFormat::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLineFormat::get_Color>("Color", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLineFormat::put_Color>("Color", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLineFormat::get_Style>("Style", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLineFormat::put_Style>("Style", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLineFormat::get_Width>("Width", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLineFormat::put_Width>("Width", INVOKE_PROPERTYPUT);
    });
  }
  CAutoLineFormat(LINEBUNDLE* r, vkc::CLineStyleTable* t, IAutomationOwner* o, BYTE tag, const void* model)
      : CAutoFormat(&Table(), r, t, o, tag, model)
  {
  }
  HRESULT get_Color(LONG* out) { return *out = static_cast<LONG>(m_record->color), S_OK; }
  HRESULT put_Color(LONG v)
  {
    m_record->color = static_cast<COLORREF>(v);
    Changed(1, 0);
    return S_OK;
  }
  HRESULT get_Style(BSTR* out)
  {
    char name[256] = "";
    vkc::LineStyleToAscii(m_record->style, m_styles, name, sizeof name);
    *out = std::string(name);
    return S_OK;
  }
  HRESULT put_Style(const BSTR& name)
  {
    int style = vkc::AsciiToLineStyle(name.c_str(), m_styles);
    if (style == -1) {
      SET_ERRLOC();
      ThrowError(5175);
    }
    m_record->style = static_cast<SHORT>(style);
    Changed(8, 0);
    return S_OK;
  }
  HRESULT get_Width(double* out) { return *out = InternalToPageUnits(m_record->width), S_OK; }
  HRESULT put_Width(double v)
  {
    CheckGlobalPagePositionArgument(0, v, 4, 0, 0.5);
    m_record->width = static_cast<SHORT>(PageUnitsToInternal(v));
    Changed(16, 1);
    return S_OK;
  }
};

// ---- fill ----------------------------------------------------------------------------

class CAutoFillFormat final : public CAutoFormat<FILLBUNDLE, vkc::CFillPatternTable> {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoFillFormat>("IFillFormat", [](DispatchTable& t) {
      t.Bind<&CAutoFillFormat::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::get_ForeColor>("ForeColor", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::put_ForeColor>("ForeColor", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFillFormat::get_BackColor>("BackColor", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::put_BackColor>("BackColor", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFillFormat::get_Pattern>("Pattern", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::put_Pattern>("Pattern", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFillFormat::get_Transparent>("Transparent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::put_Transparent>("Transparent", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFillFormat::get_PatternType>("PatternType", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::SetPatternAndType>("SetPatternAndType", INVOKE_FUNC);
      t.Bind<&CAutoFillFormat::get_Scale>("VectorPatternScale", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::put_Scale>("VectorPatternScale", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFillFormat::get_Scale>("PatternScale", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::put_Scale>("PatternScale", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFillFormat::get_CoverMode>("CoverMode", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFillFormat::put_CoverMode>("CoverMode", INVOKE_PROPERTYPUT);
    });
  }
  CAutoFillFormat(FILLBUNDLE* r, vkc::CFillPatternTable* t, IAutomationOwner* o, BYTE tag, const void* model)
      : CAutoFormat(&Table(), r, t, o, tag, model)
  {
  }
  HRESULT get_ForeColor(LONG* out) { return *out = static_cast<LONG>(m_record->fgColor), S_OK; }
  HRESULT put_ForeColor(LONG v)
  {
    m_record->fgColor = static_cast<COLORREF>(v);
    Changed(1, 0);
    return S_OK;
  }
  HRESULT get_BackColor(LONG* out) { return *out = static_cast<LONG>(m_record->bgColor), S_OK; }
  HRESULT put_BackColor(LONG v)
  {
    m_record->bgColor = static_cast<COLORREF>(v);
    Changed(2, 0);
    return S_OK;
  }
  int TypeOf(int pattern) const
  {
    char name[256] = "";
    int type = 0;
    vkc::FillPatternToAscii(pattern, m_styles, name, sizeof name, &type);
    return type;
  }
  HRESULT get_Pattern(BSTR* out)
  {
    char name[256] = "";
    vkc::FillPatternToAscii(m_record->pattern, m_styles, name, sizeof name);
    *out = std::string(name);
    return S_OK;
  }
  HRESULT SetPattern(const std::string& name, int type, bool given)
  {
    int wanted = type;
    int index = vkc::AsciiToFillPattern(name.c_str(), m_styles, &wanted);
    if (index == vkc::BAD_PATTERN) {
      SET_ERRLOC();
      ThrowError(5176);
    }
    m_record->pattern = static_cast<SHORT>(index);
    const int effective = given ? type : TypeOf(index);
    DWORD mask = 8;
    // a vector pattern, and a tiled picture, keep their scale
    if (!(effective == 3 || (effective == 4 && (m_record->cover & 0xFFFF) == 1))) {
      m_record->scale = 1.0f;
      mask = 24;
    }
    Changed(mask, 0);
    return S_OK;
  }
  HRESULT put_Pattern(const BSTR& name) { return SetPattern(name, 0, false); }
  HRESULT SetPatternAndType(const BSTR& name, LONG type) { return SetPattern(name, type, true); }
  HRESULT get_Transparent(VARIANT_BOOL* out) { return *out = Bool(m_record->bkMode == FILL_TRANSPARENT), S_OK; }
  HRESULT put_Transparent(VARIANT_BOOL v)
  {
    m_record->bkMode = IsTrue(v) ? FILL_TRANSPARENT : FILL_OPAQUE;
    Changed(4, 0);
    return S_OK;
  }
  HRESULT get_PatternType(LONG* out) { return *out = TypeOf(m_record->pattern), S_OK; }
  HRESULT get_Scale(double* out) { return *out = m_record->scale, S_OK; }
  // only vector patterns and tiled pictures have a scale of their own
  HRESULT put_Scale(double v)
  {
    const int type = TypeOf(m_record->pattern);
    if (type == 3 || (type == 4 && (m_record->cover & 0xFFFF) == 1)) {
      m_record->scale = static_cast<float>(v);
      Changed(16, 0);
    }
    return S_OK;
  }
  HRESULT get_CoverMode(LONG* out) { return *out = m_record->cover, S_OK; }
  HRESULT put_CoverMode(LONG v)
  {
    m_record->cover = static_cast<SHORT>(v);
    Changed(32, 0);
    return S_OK;
  }
};

// ---- font ----------------------------------------------------------------------------

class CAutoFontFormat final : public CAutoFormat<FONTBUNDLE, vkc::CFontTable> {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoFontFormat>("IFontFormat", [](DispatchTable& t) {
      t.Bind<&CAutoFontFormat::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::get_ForeColor>("ForeColor", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_ForeColor>("ForeColor", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_BackColor>("BackColor", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_BackColor>("BackColor", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_Background>("Background", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_Background>("Background", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_Face>("Face", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_Face>("Face", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_Size>("Size", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_Size>("Size", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_Bold>("Bold", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_Bold>("Bold", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_Italic>("Italic", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_Italic>("Italic", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_StrikeThrough>("StrikeThrough", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_StrikeThrough>("StrikeThrough", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_Underline>("Underline", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_Underline>("Underline", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_HAlign>("HAlign", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_HAlign>("HAlign", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoFontFormat::get_VAlign>("VAlign", INVOKE_PROPERTYGET);
      t.Bind<&CAutoFontFormat::put_VAlign>("VAlign", INVOKE_PROPERTYPUT);
    });
  }
  CAutoFontFormat(FONTBUNDLE* r, vkc::CFontTable* t, IAutomationOwner* o, BYTE tag, const void* model)
      : CAutoFormat(&Table(), r, t, o, tag, model)
  {
  }
  HRESULT get_ForeColor(LONG* out) { return *out = static_cast<LONG>(m_record->color), S_OK; }
  HRESULT put_ForeColor(LONG v)
  {
    m_record->color = static_cast<COLORREF>(v);
    Changed(256, 0);
    return S_OK;
  }
  HRESULT get_BackColor(LONG* out) { return *out = static_cast<LONG>(m_record->bkColor), S_OK; }
  HRESULT put_BackColor(LONG v)
  {
    m_record->bkColor = static_cast<COLORREF>(v);
    Changed(0x4000, 0);
    return S_OK;
  }
  HRESULT Flag(WORD bit, VARIANT_BOOL* out) { return *out = Bool((m_record->flags & bit) != 0), S_OK; }
  HRESULT SetFlag(WORD bit, VARIANT_BOOL v, DWORD mask)
  {
    m_record->flags = static_cast<WORD>(IsTrue(v) ? (m_record->flags | bit) : (m_record->flags & ~bit));
    Changed(mask, 1);
    return S_OK;
  }
  HRESULT get_Background(VARIANT_BOOL* out) { return Flag(FONT_BACKGROUND, out); }
  HRESULT put_Background(VARIANT_BOOL v) { return SetFlag(FONT_BACKGROUND, v, 0x8000); }
  HRESULT get_Bold(VARIANT_BOOL* out) { return Flag(FONT_BOLD, out); }
  HRESULT put_Bold(VARIANT_BOOL v) { return SetFlag(FONT_BOLD, v, 4); }
  HRESULT get_Italic(VARIANT_BOOL* out) { return Flag(FONT_ITALIC, out); }
  HRESULT put_Italic(VARIANT_BOOL v) { return SetFlag(FONT_ITALIC, v, 8); }
  HRESULT get_StrikeThrough(VARIANT_BOOL* out) { return Flag(FONT_STRIKEOUT, out); }
  HRESULT put_StrikeThrough(VARIANT_BOOL v) { return SetFlag(FONT_STRIKEOUT, v, 16); }
  HRESULT get_Underline(VARIANT_BOOL* out) { return Flag(FONT_UNDERLINE, out); }
  HRESULT put_Underline(VARIANT_BOOL v) { return SetFlag(FONT_UNDERLINE, v, 32); }
  HRESULT get_Face(BSTR* out)
  {
    vkc::FONTITEM item;
    *out = m_styles && m_styles->Get(m_record->font, &item) ? std::string(item.face) : std::string();
    return S_OK;
  }
  HRESULT put_Face(const BSTR& name)
  {
    vkc::FONTITEM item;
    std::snprintf(item.face, sizeof item.face, "%.31s", name.c_str());
    int index = m_styles ? m_styles->Add(item, false) : -1;
    if (index == -1) {
      SET_ERRLOC();
      ThrowError(5177);
    }
    m_record->font = static_cast<SHORT>(index);
    Changed(64, 1);
    return S_OK;
  }
  HRESULT get_Size(double* out) { return *out = m_record->height, S_OK; }
  HRESULT put_Size(double v)
  {
    CheckNumericArgument(0, v, 4, 0, 288);
    m_record->height = v;
    Changed(128, 1);
    return S_OK;
  }
  HRESULT get_HAlign(LONG* out) { return *out = (m_record->flags & FONT_HALIGN_MASK) + 1, S_OK; }
  HRESULT put_HAlign(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 3);
    m_record->flags = static_cast<WORD>((m_record->flags & ~FONT_HALIGN_MASK) | (v - 1));
    Changed(1, 1);
    return S_OK;
  }
  HRESULT get_VAlign(LONG* out) { return *out = ((m_record->flags & FONT_VALIGN_MASK) >> 2) + 1, S_OK; }
  HRESULT put_VAlign(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 4);
    m_record->flags = static_cast<WORD>((m_record->flags & ~FONT_VALIGN_MASK) | ((v - 1) << 2));
    Changed(2, 1);
    return S_OK;
  }
};

// ---- marker --------------------------------------------------------------------------

class CAutoMarkerFormat final : public CAutoFormat<MARKERBUNDLE, vkc::CFontTable> {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoMarkerFormat>("IMarkerFormat", [](DispatchTable& t) {
      t.Bind<&CAutoMarkerFormat::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoMarkerFormat::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoMarkerFormat::get_Set>("Set", INVOKE_PROPERTYGET);
      t.Bind<&CAutoMarkerFormat::put_Set>("Set", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoMarkerFormat::get_Index>("Index", INVOKE_PROPERTYGET);
      t.Bind<&CAutoMarkerFormat::put_Index>("Index", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoMarkerFormat::get_Size>("Size", INVOKE_PROPERTYGET);
      t.Bind<&CAutoMarkerFormat::put_Size>("Size", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoMarkerFormat::get_FillColor>("FillColor", INVOKE_PROPERTYGET);
      t.Bind<&CAutoMarkerFormat::put_FillColor>("FillColor", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoMarkerFormat::get_LineColor>("LineColor", INVOKE_PROPERTYGET);
      t.Bind<&CAutoMarkerFormat::put_LineColor>("LineColor", INVOKE_PROPERTYPUT);
    });
  }
  CAutoMarkerFormat(MARKERBUNDLE* r, vkc::CFontTable* t, IAutomationOwner* o, BYTE tag, const void* model)
      : CAutoFormat(&Table(), r, t, o, tag, model)
  {
  }
  HRESULT get_Set(BSTR* out)
  {
    char name[256] = "";
    vkc::MarkerFontToAscii(m_record->font, m_styles, name, sizeof name);
    *out = std::string(name);
    return S_OK;
  }
  HRESULT put_Set(const BSTR& name)
  {
    int font = vkc::AsciiToMarkerFont(name.c_str(), m_styles);
    if (font == -2) {
      SET_ERRLOC();
      ThrowError(5177);
    }
    m_record->font = static_cast<SHORT>(font);
    Changed(1, 0);
    return S_OK;
  }
  HRESULT get_Index(LONG* out) { return *out = m_record->symbol, S_OK; }
  HRESULT put_Index(LONG v)
  {
    CheckNumericArgument(0, v, 2, 0, 0);
    // a glyph number the record can hold
    CheckNumericArgument(0, v, 4, 0, 32767);
    m_record->symbol = static_cast<SHORT>(v);
    Changed(2, 0);
    return S_OK;
  }
  HRESULT get_Size(double* out) { return *out = InternalToPageUnits(m_record->size), S_OK; }
  HRESULT put_Size(double v)
  {
    CheckGlobalPagePositionArgument(0, v, 6, 0, 4);
    m_record->size = PageUnitsToInternal(v);
    Changed(4, 1);
    return S_OK;
  }
  HRESULT get_FillColor(LONG* out) { return *out = static_cast<LONG>(m_record->fillColor), S_OK; }
  HRESULT put_FillColor(LONG v)
  {
    m_record->fillColor = static_cast<COLORREF>(v);
    Changed(8, 0);
    return S_OK;
  }
  HRESULT get_LineColor(LONG* out) { return *out = static_cast<LONG>(m_record->lineColor), S_OK; }
  HRESULT put_LineColor(LONG v)
  {
    m_record->lineColor = static_cast<COLORREF>(v);
    Changed(16, 0);
    return S_OK;
  }
};

} // namespace

namespace automation {

HRESULT GetLineFormatObject(LINEBUNDLE* record, vkc::CLineStyleTable* table, IAutomationOwner* owner, IDispatch** out,
                            const void* model)
{
  return FormatObjectOf<CAutoLineFormat>(record, table, owner, 0, model, out);
}

HRESULT GetFillFormatObject(FILLBUNDLE* record, vkc::CFillPatternTable* table, IAutomationOwner* owner, BYTE tag,
                            IDispatch** out, const void* model)
{
  return FormatObjectOf<CAutoFillFormat>(record, table, owner, tag, model, out);
}

HRESULT GetFontFormatObject(FONTBUNDLE* record, vkc::CFontTable* table, IAutomationOwner* owner, IDispatch** out,
                            const void* model)
{
  return FormatObjectOf<CAutoFontFormat>(record, table, owner, 0, model, out);
}

HRESULT GetMarkerFormatObject(MARKERBUNDLE* record, vkc::CFontTable* table, IAutomationOwner* owner, IDispatch** out,
                              const void* model)
{
  return FormatObjectOf<CAutoMarkerFormat>(record, table, owner, 0, model, out);
}

} // namespace automation
