// The line, fill, font, marker and label format objects and the colour
// spectrum object: each edits one attribute record in place and tells the
// object that handed it out what changed.
#include <cstdio>
#include <cstring>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "automation/AutoBase.h"
#include "core/Messages.h"
#include "thematic/ColorMap.h"
#include "thematic/ColorSpectrumTable.h"

using namespace automation;
using namespace vkc;

namespace {

// Only the exact value VARIANT_TRUE, which is -1, counts as true. A caller that passes 1 gets
// false here, although a plain C++ test of the same value would succeed.
bool IsTrue(VARIANT_BOOL v) { return v == VARIANT_TRUE; }
VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : 0; }

// What every format object shares: the record it edits, the style table of
// the record's document, the owner that hears of each change.
template <class Record, class Table>
class CAutoFormat : public CAutoObject {
public:
  // The record, style table and owner are kept as plain pointers and no reference is taken on the
  // owner. The record's side must therefore call DetachRecord or MoveRecord whenever the address
  // kept here stops being valid.
  CAutoFormat(const DispatchTable* table, Record* record, Table* styles, IAutomationOwner* owner, BYTE tag,
              const void* model)
      : CAutoObject(table, model), m_record(record), m_styles(styles), m_owner(owner), m_tag(tag)
  {
  }
  // The record goes: later calls are cut off.
  void DetachRecord()
  {
    // The property methods use m_record without a null test, so clearing it is not enough:
    // Disconnect has to keep calls from reaching them.
    m_record = nullptr;
    Disconnect();
  }
  // The record moved with its owner's array: later calls edit it there.
  void MoveRecord(void* record) { m_record = static_cast<Record*>(record); }

  HRESULT get_Application(IDispatch** out) { return HandOutOwned(AppObject(), out); }
  HRESULT get_Parent(IDispatch** out)
  {
    // An object without an owner passes a null dispatch pointer on to HandOutOwned.
    IDispatch* d = m_owner ? m_owner->GetDispatch() : nullptr;
    if (d)
      d->AddRef();
    // HandOutOwned is given a reference to pass on, which is why the owner's dispatch pointer gets
    // its AddRef first. Without it the caller's later Release would take away a reference the
    // owner still counts on.
    return HandOutOwned(d, out);
  }

protected:
  // A flag bit of a record with a flag word: only VARIANT_TRUE sets it.
  HRESULT Flag(WORD bit, VARIANT_BOOL* out) { return *out = Bool((m_record->flags & bit) != 0), S_OK; }
  // Changes one bit and leaves the rest of the word alone: with flags 5 and bit 4, any value but
  // VARIANT_TRUE leaves 1. The owner is told even if the bit already had the wanted state, and
  // with rebuild set to 1.
  HRESULT SetFlag(WORD bit, VARIANT_BOOL v, DWORD mask)
  {
    m_record->flags = static_cast<WORD>(IsTrue(v) ? (m_record->flags | bit) : (m_record->flags & ~bit));
    Changed(mask, 1);
    return S_OK;
  }
  // After a put: the owner hears which fields changed.
  void Changed(DWORD mask, int rebuild)
  {
    // Without an owner the edit stands and nobody is told. The mask bits have meaning only
    // together with the record type: 1 is the colour of a line but the horizontal alignment of a
    // font. The record's current address is passed, so after MoveRecord the owner sees the new
    // one.
    if (m_owner)
      m_owner->OnChildChanged(m_record, mask, rebuild, m_tag);
  }
  // Borrowed from the owner's data; replaced by MoveRecord and null after DetachRecord.
  Record* m_record;
  // Turns the indexes kept in the record into names and back. Label formats and spectra have no
  // such table and hold null here.
  Table* m_styles;
  IAutomationOwner* m_owner;
  // Handed back unchanged in each OnChildChanged call. Fill formats and spectra get it from their
  // requester, the other kinds use 0.
  BYTE m_tag;
};

// What the record keeps: it tells the object that the record goes, and lets
// go of the record's reference.
template <class Object>
class FormatLink final : public vkc::IFormatWrapper, public IMovableRecordLink {
public:
  // Takes no reference of its own: the link takes over the one that comes with the newly made
  // object and gives it up in Release.
  explicit FormatLink(Object* object) : object(object) {}
  void DetachRecord() override { object->DetachRecord(); }
  void MoveRecord(void* record) override { object->MoveRecord(record); }
  // This drops the record's reference but does not detach. If a script still holds the object, it
  // lives on after the link, so DetachRecord must have been called before the record's memory
  // goes. The delete comes last because object is a member of the link.
  void Release() override
  {
    static_cast<IDispatch*>(object)->Release();
    delete this;
  }
  // Read by FormatObjectOf to find the object again on later requests.
  Object* object;
};

// The object of a record: made on the first request with the arguments
// given then, the same object afterwards (a reference for the caller).
template <class Object, class Record, class Table>
HRESULT FormatObjectOf(Record* record, Table* styles, IAutomationOwner* owner, BYTE tag, const void* model,
                       IDispatch** out)
{
  // The null test must precede the clearing of *out; after that, each failing return leaves the
  // caller with a null pointer.
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!record)
    return E_INVALIDARG;
  // The wrapper slot is what gives a record a single object. A later request with another owner,
  // tag or model still gets the first object, with its first settings.
  if (!record->wrapper)
    record->wrapper = new FormatLink<Object>(new Object(record, styles, owner, tag, model)); // the record's reference
  // The cast is unchecked. It holds only while a record type is served by one object class, so a
  // second class for the same record would need a slot of its own.
  Object* object = static_cast<FormatLink<Object>*>(record->wrapper)->object;
  // QueryInterface adds the caller's reference. The record's own reference stays with the link, so
  // a script's Release does not end the object while the record still has it.
  return object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}


// ---- line ----------------------------------------------------------------------------

class CAutoLineFormat final : public CAutoFormat<LINEBUNDLE, vkc::CLineStyleTable> {
public:
  // Ties each name and kind of call to a member function; a get and a put share a name and differ
  // in the invoke kind. A new property needs its entries here to be reachable through this table.
  // The base class receives the table's address, so the table must outlive the objects.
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
  // The comma expression stores the value first and then yields S_OK as the result; the short
  // getters in the other classes work the same way.
  HRESULT get_Color(LONG* out) { return *out = static_cast<LONG>(m_record->color), S_OK; }
  // The bits are carried over unchanged between LONG and COLORREF, so a colour with its top bit
  // set reads as a negative number.
  HRESULT put_Color(LONG v)
  {
    m_record->color = static_cast<COLORREF>(v);
    Changed(1, 0);
    return S_OK;
  }
  HRESULT get_Style(BSTR* out)
  {
    // The buffer starts as an empty string, so the result is well formed even if nothing is
    // written to it.
    char name[256] = "";
    vkc::LineStyleToAscii(m_record->style, m_styles, name, sizeof name);
    *out = std::string(name);
    return S_OK;
  }
  HRESULT put_Style(const BSTR& name)
  {
    int style = vkc::AsciiToLineStyle(name.c_str(), m_styles);
    // The store below relies on ThrowError not returning; otherwise -1 would end up in the record
    // as a style index.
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
    // The check comes before the conversion and the store, so a refused width leaves the record as
    // it was and the owner hears nothing.
    CheckGlobalPagePositionArgument(0, v, 4, 0, 0.5);
    m_record->width = static_cast<SHORT>(PageUnitsToInternal(v));
    // Unlike colour and style, a new width asks the owner for a rebuild.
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
      // VectorPatternScale and PatternScale are two names for one value: both lead to the same
      // getter and setter.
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
  // Asks the table for the pattern's type by way of the name lookup; the name itself is thrown
  // away. The type stays 0 if the lookup does not set it.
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
  // Serves both ways of setting a pattern. With given set, the caller's type decides what happens
  // to the scale; without it, the type is looked up from the index that was found.
  HRESULT SetPattern(const std::string& name, int type, bool given)
  {
    // A copy, because the lookup takes a pointer and may write through it. The caller's own type
    // is still needed unchanged further down.
    int wanted = type;
    int index = vkc::AsciiToFillPattern(name.c_str(), m_styles, &wanted);
    if (index == vkc::BAD_PATTERN) {
      SET_ERRLOC();
      ThrowError(5176);
    }
    m_record->pattern = static_cast<SHORT>(index);
    // Example: type 4 with cover 1 keeps its scale and reports mask 8. Type 4 with cover 0 gets
    // scale 1 and reports 24.
    const int effective = given ? type : TypeOf(index);
    DWORD mask = 8;
    // a vector pattern, and a tiled picture, keep their scale
    if (!(effective == 3 || (effective == 4 && (m_record->cover & 0xFFFF) == 1))) {
      m_record->scale = 1.0f;
      // 24 is 8 for the pattern plus 16 for the scale, the same bit put_Scale reports, so the
      // owner learns of both changes in one call.
      mask = 24;
    }
    Changed(mask, 0);
    return S_OK;
  }
  // The 0 only seeds the lookup. Since given is false, it does not take part in the decision about
  // the scale.
  HRESULT put_Pattern(const BSTR& name) { return SetPattern(name, 0, false); }
  // The type given is not stored in the record. A later read of PatternType asks the table about
  // the stored pattern instead.
  HRESULT SetPatternAndType(const BSTR& name, LONG type) { return SetPattern(name, type, true); }
  HRESULT get_Transparent(VARIANT_BOOL* out) { return *out = Bool(m_record->bkMode == FILL_TRANSPARENT), S_OK; }
  // Any value but VARIANT_TRUE makes the fill opaque.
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
    // For any other type the call succeeds without storing or reporting anything. Because the test
    // reads the present pattern and cover mode, a script must set the picture and CoverMode 1
    // before it sets the scale.
    if (type == 3 || (type == 4 && (m_record->cover & 0xFFFF) == 1)) {
      // The record keeps a float, so a value such as 0.1 reads back as about 0.1000000015.
      m_record->scale = static_cast<float>(v);
      Changed(16, 0);
    }
    return S_OK;
  }
  HRESULT get_CoverMode(LONG* out) { return *out = m_record->cover, S_OK; }
  // The stored scale is left alone here, even when the new mode means that put_Scale will no
  // longer accept one.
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
    // The low bits of the font mask belong to the alignments and style flags, so the text colour
    // is 256 here and not 1 as in the line and fill formats.
    Changed(256, 0);
    return S_OK;
  }
  HRESULT get_BackColor(LONG* out) { return *out = static_cast<LONG>(m_record->bkColor), S_OK; }
  HRESULT put_BackColor(LONG v)
  {
    m_record->bkColor = static_cast<COLORREF>(v);
    // The colour and the switch that turns the background on are reported apart, as 0x4000 and
    // 0x8000. Setting the colour does not set the FONT_BACKGROUND flag; a script has to put
    // Background as well.
    Changed(0x4000, 0);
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
    // With no font table, or with an index the table does not know, the face reads as an empty
    // string and no error is raised.
    vkc::FONTITEM item;
    *out = m_styles && m_styles->Get(m_record->font, &item) ? std::string(item.face) : std::string();
    return S_OK;
  }
  HRESULT put_Face(const BSTR& name)
  {
    vkc::FONTITEM item;
    // A longer name is cut to its first 31 bytes without an error, so the face read back can be
    // shorter than the one given.
    std::snprintf(item.face, sizeof item.face, "%.31s", name.c_str());
    // The record stores an index and not the name, so the face has to be in the table first. A
    // missing table is treated like a failed Add and ends in the same error.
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
    // The height is stored as given, without the conversion to internal units that marker sizes
    // and line widths go through.
    CheckNumericArgument(0, v, 4, 0, 288);
    m_record->height = v;
    Changed(128, 1);
    return S_OK;
  }
  // The field sits in the lowest bits and counts from 0, while the interface counts from 1: a
  // stored 2 reads as 3.
  HRESULT get_HAlign(LONG* out) { return *out = (m_record->flags & FONT_HALIGN_MASK) + 1, S_OK; }
  HRESULT put_HAlign(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 3);
    // The old field must be cleared before the new one is merged in. Going from 3 to 2 means
    // stored 2 to stored 1, and without the clearing the two would combine to 3. The range check
    // above keeps v - 1 from spilling into the vertical alignment bits.
    m_record->flags = static_cast<WORD>((m_record->flags & ~FONT_HALIGN_MASK) | (v - 1));
    Changed(1, 1);
    return S_OK;
  }
  // The field starts two bits up, above the horizontal alignment, and also counts from 0.
  HRESULT get_VAlign(LONG* out) { return *out = ((m_record->flags & FONT_VALIGN_MASK) >> 2) + 1, S_OK; }
  HRESULT put_VAlign(LONG v)
  {
    CheckNumericArgument(0, v, 4, 1, 4);
    // Example: 4 becomes 3, shifted to 12; reading takes 12 back to 3 and adds 1. The horizontal
    // alignment and the style flags keep their bits.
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
    // Failure is -2 here, not -1 as for line styles and font faces. A result of -1 passes this
    // test and is stored as the font.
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
    // Both checks have passed by now, so the narrowing to SHORT cannot change the number.
    m_record->symbol = static_cast<SHORT>(v);
    Changed(2, 0);
    return S_OK;
  }
  HRESULT get_Size(double* out) { return *out = InternalToPageUnits(m_record->size), S_OK; }
  HRESULT put_Size(double v)
  {
    CheckGlobalPagePositionArgument(0, v, 6, 0, 4);
    // Kept in internal units and converted back by get_Size, so scripts deal in page units in both
    // directions.
    m_record->size = PageUnitsToInternal(v);
    Changed(4, 1);
    return S_OK;
  }
  HRESULT get_FillColor(LONG* out) { return *out = static_cast<LONG>(m_record->fillColor), S_OK; }
  HRESULT put_FillColor(LONG v)
  {
    m_record->fillColor = static_cast<COLORREF>(v);
    // Fill colour is 8 and line colour 16. Neither asks for a rebuild, while a new size does.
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

// ---- label format ---------------------------------------------------------------------

class CAutoLabelFormat final : public CAutoFormat<LABELFORMAT, void> {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoLabelFormat>("ILabelFormat", [](DispatchTable& t) {
      t.Bind<&CAutoLabelFormat::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::get_Type>("Type", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::put_Type>("Type", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLabelFormat::get_NumDigits>("NumDigits", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::put_NumDigits>("NumDigits", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLabelFormat::get_Thousands>("Thousands", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::put_Thousands>("Thousands", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLabelFormat::get_AbsoluteValue>("AbsoluteValue", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::put_AbsoluteValue>("AbsoluteValue", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLabelFormat::get_Prefix>("Prefix", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::put_Prefix>("Prefix", INVOKE_PROPERTYPUT);
      t.Bind<&CAutoLabelFormat::get_Postfix>("Postfix", INVOKE_PROPERTYGET);
      t.Bind<&CAutoLabelFormat::put_Postfix>("Postfix", INVOKE_PROPERTYPUT);
    });
  }
  CAutoLabelFormat(LABELFORMAT* r, void* t, IAutomationOwner* o, BYTE tag, const void* model)
      : CAutoFormat(&Table(), r, t, o, tag, model)
  {
  }
  // a record holding text (kind 3) reads 4, outside the interface's kinds
  HRESULT get_Type(LONG* out) { return *out = m_record->kind + 1, S_OK; }
  HRESULT put_Type(LONG v)
  {
    // The 4 that a text record reads as cannot be written back. Once a script has put 1 to 3 over
    // it, this property cannot restore kind 3.
    CheckNumericArgument(0, v, 4, 1, 3);
    m_record->kind = static_cast<BYTE>(v - 1);
    Changed(1, 1);
    return S_OK;
  }
  HRESULT get_NumDigits(LONG* out) { return *out = m_record->digits, S_OK; }
  HRESULT put_NumDigits(LONG v)
  {
    // The limit also makes the number fit the single byte that holds it.
    CheckNumericArgument(0, v, 4, 0, 15);
    m_record->digits = static_cast<BYTE>(v);
    Changed(2, 1);
    return S_OK;
  }
  HRESULT get_Thousands(VARIANT_BOOL* out) { return Flag(vkc::LF_THOUSANDS, out); }
  HRESULT put_Thousands(VARIANT_BOOL v) { return SetFlag(vkc::LF_THOUSANDS, v, 4); }
  HRESULT get_AbsoluteValue(VARIANT_BOOL* out) { return Flag(vkc::LF_ABSOLUTE, out); }
  HRESULT put_AbsoluteValue(VARIANT_BOOL v) { return SetFlag(vkc::LF_ABSOLUTE, v, 8); }
  HRESULT get_Prefix(BSTR* out) { return *out = Text(m_record->prefix), S_OK; }
  HRESULT put_Prefix(const BSTR& v) { return SetText(m_record->prefix, v, 5178, 16); }
  HRESULT get_Postfix(BSTR* out) { return *out = Text(m_record->suffix), S_OK; }
  HRESULT put_Postfix(const BSTR& v) { return SetText(m_record->suffix, v, 5179, 32); }

private:
  // The parameter is a reference to the whole array so that sizeof gives the field's length and
  // not that of a pointer. The bounded length stops at the end of the field even where no
  // terminator is found.
  static std::string Text(const char (&field)[vkc::LF_TEXT_MAX + 1])
  {
    return std::string(field, strnlen(field, sizeof field));
  }
  // The record keeps 31 bytes of UTF-8 text and its terminator.
  HRESULT SetText(char (&field)[vkc::LF_TEXT_MAX + 1], const BSTR& text, int message, DWORD mask)
  {
    // The length is counted in bytes, so text outside ASCII reaches the limit with fewer
    // characters. A text of 31 bytes fits and one of 32 is refused whole, not cut as a font face
    // is.
    if (text.size() > static_cast<size_t>(vkc::LF_TEXT_MAX)) {
      SET_ERRLOC();
      ThrowError(message, vkc::LF_TEXT_MAX);
    }
    // The extra byte is the terminator; with 31 bytes of text it fills the last place of the
    // field.
    std::memcpy(field, text.c_str(), text.size() + 1);
    Changed(mask, 1);
    return S_OK;
  }
};

// ---- colour spectrum -------------------------------------------------------------------

class CAutoColorSpectrum final : public CAutoFormat<ColorMap, void> {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoColorSpectrum>("IColorSpectrum", [](DispatchTable& t) {
      t.Bind<&CAutoColorSpectrum::get_Application>("Application", INVOKE_PROPERTYGET);
      t.Bind<&CAutoColorSpectrum::get_Parent>("Parent", INVOKE_PROPERTYGET);
      t.Bind<&CAutoColorSpectrum::get_NodePositions>("NodePositions", INVOKE_PROPERTYGET);
      t.Bind<&CAutoColorSpectrum::get_NodeColors>("NodeColors", INVOKE_PROPERTYGET);
      t.Bind<&CAutoColorSpectrum::SetNodes>("SetNodes", INVOKE_FUNC);
      t.Bind<&CAutoColorSpectrum::SetNodes2>("SetNodes2", INVOKE_FUNC);
      t.Bind<&CAutoColorSpectrum::LoadFromList>("LoadFromList", INVOKE_FUNC);
      t.Bind<&CAutoColorSpectrum::LoadFile>("LoadFile", INVOKE_FUNC);
      t.Bind<&CAutoColorSpectrum::SaveFile>("SaveFile", INVOKE_FUNC);
      t.Bind<&CAutoColorSpectrum::get_Name>("Name", INVOKE_PROPERTYGET);
      t.Bind<&CAutoColorSpectrum::get_MinDatVal>("MinDatVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoColorSpectrum::get_MaxDatVal>("MaxDatVal", INVOKE_PROPERTYGET);
      t.Bind<&CAutoColorSpectrum::SetDataLimits>("SetDataLimits", INVOKE_FUNC);
    });
  }
  CAutoColorSpectrum(ColorMap* r, void* t, IAutomationOwner* o, BYTE tag, const void* model)
      : CAutoFormat(&Table(), r, t, o, tag, model)
  {
  }
  HRESULT get_NodePositions(SAFEARRAY** out)
  {
    // The positions are gathered in a plain array of doubles first because the nodes hold position
    // and colour side by side. The script gets a snapshot: changing it does not change the
    // spectrum until it is passed to SetNodes.
    std::vector<double> positions;
    for (int i = 0; i < m_record->GetCount(); ++i)
      positions.push_back(m_record->GetNodes()[i].position);
    return Array(VT_R8, positions.data(), static_cast<int>(positions.size()), out);
  }
  HRESULT get_NodeColors(SAFEARRAY** out)
  {
    // Same order as the positions, so element i of both arrays describes the same node.
    std::vector<int32_t> colors;
    for (int i = 0; i < m_record->GetCount(); ++i)
      colors.push_back(static_cast<int32_t>(m_record->GetNodes()[i].color));
    return Array(VT_I4, colors.data(), static_cast<int>(colors.size()), out);
  }
  // The colours come as the VARIANT that holds their array.
  HRESULT SetNodes(SAFEARRAY* positions, const VARIANT& colors)
  {
    // Stays null for a VARIANT that holds no array, or one whose reference is null; Nodes then
    // refuses it with the error for the colours.
    SAFEARRAY* array = nullptr;
    if (colors.vt & VT_ARRAY)
      array = (colors.vt & VT_BYREF) ? (colors.pparray ? *colors.pparray : nullptr) : colors.parray;
    return Nodes(positions, array, true);
  }
  // Takes both arrays by reference and lets their lengths differ: the surplus of the longer one is
  // ignored. The last position actually used must still be 1, so positions 0, 0.5, 1 with two
  // colours are refused.
  HRESULT SetNodes2(SAFEARRAY** positions, SAFEARRAY** colors)
  {
    return Nodes(positions ? *positions : nullptr, colors ? *colors : nullptr, false);
  }
  // An unknown name (and one longer than a list entry's) changes nothing.
  HRESULT LoadFromList(const BSTR& name)
  {
    const std::string& text = name;
    // One byte of the entry's name field is for its terminator, so a name that fills the whole
    // field cannot be in the list.
    if (text.size() > sizeof(NamedColorMap{}.name) - 1)
      return S_OK;
    const ColorMap* listed = g_colorSpectra.LoadByName(text.c_str());
    if (!listed)
      return S_OK;
    // Copy would also bring along the data limits of the list entry. These limits belong to the
    // data this record colours, so they are saved here and put back: a range of 10 to 250 stays
    // while the colours change.
    const double low = m_record->dataMin, high = m_record->dataMax;
    m_record->Copy(*listed);
    m_record->dataMin = low;
    m_record->dataMax = high;
    // Comes after the limits are back, so that whoever is told finds the record in its final
    // state.
    NodesChanged();
    return S_OK;
  }
  HRESULT LoadFile(const BSTR& name)
  {
    const std::string& path = name;
    // an empty name would ask for a file, and the reader keeps at most 259 characters
    if (path.empty() || path.size() >= MAX_PATH) {
      SET_ERRLOC();
      ThrowError(5015, path.c_str());
    }
    // The owner and the map's listeners are told only if the reader reports success; the call
    // returns S_OK in both cases.
    if (m_record->LoadClr(nullptr, path.c_str(), -1))
      NodesChanged();
    return S_OK;
  }
  // Nobody can answer a save-file dialog during a call: the file is written
  // under the name given whatever AutoSave says.
  HRESULT SaveFile(const BSTR& name, VARIANT_BOOL /*autoSave*/)
  {
    const std::string& path = name;
    m_record->SaveClr(nullptr, path.c_str(), -1, true);
    return S_OK;
  }
  HRESULT get_Name(BSTR* out)
  {
    // The record does not keep a name. It is found on each read by searching the list for an entry
    // matching a scratch copy of this spectrum; with no match the scratch name "Unknown" is
    // returned. The name can therefore change after the nodes are edited.
    NamedColorMap scratch("Unknown", *m_record);
    const int found = g_colorSpectra.Find(scratch, CColorSpecTable::FIND_SPECTRUM);
    *out = std::string(found >= 0 ? g_colorSpectra.GetNamePtr(found) : scratch.name);
    return S_OK;
  }
  HRESULT get_MinDatVal(double* out) { return *out = m_record->dataMin, S_OK; }
  HRESULT get_MaxDatVal(double* out) { return *out = m_record->dataMax, S_OK; }
  HRESULT SetDataLimits(double low, double high)
  {
    m_record->dataMin = low;
    m_record->dataMax = high;
    // No mask bit stands for the limits, so the mask is 0 and the rebuild value 1 sets this apart
    // from a change of nodes. The same value then goes to the map's own notification.
    Changed(0, 1);
    m_record->NotifyChanged(1);
    return S_OK;
  }

private:
  // To be called once the new nodes are in the record, since both receivers may read it at once.
  // The owner hears first, then the map's own notification runs.
  void NodesChanged()
  {
    Changed(0, 0);
    m_record->NotifyChanged(0);
  }
  static HRESULT Array(VARTYPE vt, const void* data, int count, SAFEARRAY** out)
  {
    // The data lies in a vector local to the getter, so the array handed out must not depend on it
    // after the return.
    SAFEARRAY* made = ArrayToSafeArray(vt, count, data);
    if (!made) {
      SET_ERRLOC();
      ThrowError(5001);
    }
    *out = made;
    return S_OK;
  }
  // The elements of a one-dimensional array of the element size, from its
  // start (lower bounds do not matter); false for any other array.
  template <class T>
  static bool Elements(SAFEARRAY* array, std::vector<T>* out)
  {
    // The null test comes first so that the other two see a real array. The size to match is 8
    // bytes for positions and 4 for colours.
    if (!array || SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != sizeof(T))
      return false;
    const uint32_t n = SafeArrayTotalCount(array);
    void* data = nullptr;
    // This locks the array, and each success has to be paired with the SafeArrayUnaccessData
    // below. Taking a copy in between keeps the lock short, and the checks in Nodes then work on
    // the copy.
    if (FAILED(SafeArrayAccessData(array, &data)))
      return false;
    out->assign(static_cast<const T*>(data), static_cast<const T*>(data) + n);
    SafeArrayUnaccessData(array);
    return true;
  }
  // All checks run on local copies, and the record is written only after the last one has passed.
  // A refused call therefore leaves the old spectrum in place and sends no notification.
  HRESULT Nodes(SAFEARRAY* positionArray, SAFEARRAY* colorArray, bool sameCount)
  {
    std::vector<double> positions;
    std::vector<int32_t> colors;
    if (!Elements(positionArray, &positions)) {
      SET_ERRLOC();
      ThrowError(5181);
    }
    if (!Elements(colorArray, &colors)) {
      SET_ERRLOC();
      ThrowError(5182);
    }
    // SetNodes insists on equal lengths and reports a mismatch with the same message as unusable
    // colours.
    if (sameCount && positions.size() != colors.size()) {
      SET_ERRLOC();
      ThrowError(5182);
    }
    const size_t count = std::min(positions.size(), colors.size());
    // A spectrum needs a start at 0 and an end at 1, hence two nodes. This also catches empty
    // arrays before front and back are used below.
    if (count < 2) {
      SET_ERRLOC();
      ThrowError(5183);
    }
    std::vector<ColorNode> nodes(count);
    for (size_t i = 0; i < count; ++i) {
      // equal neighbours make a sharp step; a position below its neighbour, or one that is no number, is refused
      if (i > 0 && !(positions[i] >= positions[i - 1])) {
        // The index in the message counts from 0: positions 0, 0.6, 0.4, 1 give "Position 2 out of
        // order". A first position that is no number is caught at index 1, because the comparison
        // with it fails.
        char text[64];
        std::snprintf(text, sizeof text, "Position %d out of order", static_cast<int>(i));
        ThrowError(5134, text);
      }
      nodes[i].position = positions[i];
      nodes[i].color = static_cast<COLORREF>(colors[i]);
    }
    // The comparison is exact, so an end of 0.999999 is refused. Together with the order checked
    // above, this keeps all the positions within 0 to 1.
    if (nodes.front().position != 0.0 || nodes.back().position != 1.0) {
      SET_ERRLOC();
      ThrowError(5184);
    }
    m_record->CopyNodes(nodes.data(), static_cast<int>(count));
    NodesChanged();
    return S_OK;
  }
};

// The spectrum keeps its object in a slot of its own.
template <>
HRESULT FormatObjectOf<CAutoColorSpectrum, ColorMap, void>(ColorMap* record, void* styles, IAutomationOwner* owner,
                                                           BYTE tag, const void* model, IDispatch** out)
{
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!record)
    return E_INVALIDARG;
  // The same scheme of one object per record as in the general template, with the map's accessor
  // pair in place of the wrapper member.
  if (!record->GetAutomationObject())
    record->SetAutomationObject(
        new FormatLink<CAutoColorSpectrum>(new CAutoColorSpectrum(record, styles, owner, tag, model)), nullptr,
        nullptr);
  // The cast relies on this function being the one that fills the slot with its own link type.
  auto* object = static_cast<FormatLink<CAutoColorSpectrum>*>(record->GetAutomationObject())->object;
  return object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

} // namespace

namespace automation {

HRESULT GetLineFormatObject(LINEBUNDLE* record, vkc::CLineStyleTable* table, IAutomationOwner* owner, IDispatch** out,
                            const void* model)
{
  // Line formats carry tag 0, so their owner has to tell them apart by the record pointer.
  return FormatObjectOf<CAutoLineFormat>(record, table, owner, 0, model, out);
}

HRESULT GetFillFormatObject(FILLBUNDLE* record, vkc::CFillPatternTable* table, IAutomationOwner* owner, BYTE tag,
                            IDispatch** out, const void* model)
{
  // The tag comes from the requester, but only the one given on the first request for a record is
  // kept.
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
  // Markers use the font table because their symbols are glyphs of a font.
  return FormatObjectOf<CAutoMarkerFormat>(record, table, owner, 0, model, out);
}

HRESULT GetLabelFormatObject(LABELFORMAT* record, IAutomationOwner* owner, IDispatch** out, const void* model)
{
  // The template arguments are spelled out because the table type cannot be deduced from a bare
  // nullptr.
  return FormatObjectOf<CAutoLabelFormat, LABELFORMAT, void>(record, nullptr, owner, 0, model, out);
}

HRESULT GetColorSpectrumObject(ColorMap* spectrum, IAutomationOwner* owner, BYTE tag, IDispatch** out,
                               const void* model)
{
  // The explicit arguments name the specialisation above, so the spectrum's own slot is used.
  return FormatObjectOf<CAutoColorSpectrum, ColorMap, void>(spectrum, nullptr, owner, tag, model, out);
}

} // namespace automation
