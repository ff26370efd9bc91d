// The line, fill, font and marker format objects over a document's default records.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "attributes/Attributes.h"
#include "automation/AutoBase.h"
#include "core/Globals.h"
#include "in_process_objects.h"
#include "thematic/ColorMap.h"
#include "thematic/ColorSpectrumTable.h"

namespace {

// Format objects are driven by member name through IDispatch, and the records behind them are read
// directly in C++, so a test sees both what a script would get and what is stored. One fixture
// works on the default records of the open document. The other two give the automation layer a
// record or spectrum of their own, with a CountingOwner that notes the notifications. The fixtures
// run the base SetUp first and the base TearDown last, and those that change page units or the
// named spectrum list put them back, since tests in one process share these globals.
class FormatObjects : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    VARIANT r;
    // Item counts from 1. The tests put values through this object and read them back from doc, so
    // both must stand for the same document.
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    document = ComPtr<IDispatch>(r.pdispVal);
    savedUnits = g_pageUnits;
  }
  void TearDown() override
  {
    g_pageUnits = savedUnits;
    // The reference goes before the base class takes down what it set up.
    document.Reset();
    InProcessObjects::TearDown();
  }
  // Puts a value that must be refused and returns the message. Another result marks the test as
  // failed but does not stop it, so the text comparison at the caller still runs.
  std::string Failure(IDispatch* d, const char* name, VARIANT value)
  {
    EXCEPINFO ei;
    EXPECT_EQ(DispatchCall(d, name, DISPATCH_PROPERTYPUT, {value}, nullptr, &ei), DISP_E_EXCEPTION) << name;
    return ei.bstrDescription;
  }
  static VARIANT Read(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    return r;
  }
  // Takes the raw 16-bit value so that a test can send a VT_BOOL that is neither VARIANT_TRUE (-1)
  // nor VARIANT_FALSE (0).
  static VARIANT Bool(int16_t v)
  {
    VARIANT b;
    b.vt = VT_BOOL;
    b.boolVal = v;
    return b;
  }
  ComPtr<IDispatch> document;
  // The starting value is what TearDown writes back if SetUp stops before it has read the global.
  uint16_t savedUnits = 1;
};

// The record holds thousandths of an inch, while the property speaks in page units. With units 1,
// 0.0123 becomes 12.3 thousandths, is stored as 12 and reads back as 0.012.
TEST_F(FormatObjects, LineWidthsAreWholeThousandthsWithinHalfAnInch)
{
  g_pageUnits = 1;
  ComPtr<IDispatch> line = Get(document.get(), "DefaultLine");
  ASSERT_TRUE(line);
  // Cleared first, so that the flag found set further down must come from the put.
  doc->SetModifiedFlag(false);
  ASSERT_EQ(DispatchPut(line.get(), "Width", VariantR8(0.0123)), S_OK);
  EXPECT_DOUBLE_EQ(Read(line.get(), "Width").dblVal, 0.012);
  EXPECT_EQ(doc->m_defLine.width, 12);
  EXPECT_TRUE(doc->IsModified()); // saved with the document
  g_pageUnits = 2;
  EXPECT_EQ(DispatchPut(line.get(), "Width", VariantR8(1.27)), S_OK);
  // The limit is checked and reported in the current units: half an inch is 1.27 cm.
  EXPECT_EQ(Failure(line.get(), "Width", VariantR8(1.28)), "Parameter 1 must be >= 0 and <= 1.27");
  // 1.27 / 2.54 * 1000 = 500, from the put at the limit; the refused 1.28 left it alone.
  EXPECT_EQ(doc->m_defLine.width, 500);
  EXPECT_EQ(Failure(line.get(), "Style", VariantBstr("No such style")), "Unknown line style");
}

TEST_F(FormatObjects, FillKindPatternAndScale)
{
  ComPtr<IDispatch> fill = Get(document.get(), "DefaultFill");
  ASSERT_TRUE(fill);
  ASSERT_EQ(DispatchPut(fill.get(), "Transparent", Bool(-1)), S_OK);
  EXPECT_EQ(doc->m_defFill.bkMode, vkc::FILL_TRANSPARENT);
  ASSERT_EQ(DispatchPut(fill.get(), "Transparent", Bool(1)), S_OK); // only True counts
  EXPECT_EQ(doc->m_defFill.bkMode, vkc::FILL_OPAQUE);
  // Any scale other than 1 will do here; it makes the reset by the Pattern put visible.
  doc->m_defFill.scale = 3.0f;
  ASSERT_EQ(DispatchPut(fill.get(), "Pattern", VariantBstr("Horizontal")), S_OK);
  EXPECT_EQ(doc->m_defFill.pattern, vkc::FP_HORIZONTAL);
  EXPECT_FLOAT_EQ(doc->m_defFill.scale, 1.0f); // a stock pattern has no scale of its own
  EXPECT_EQ(Read(fill.get(), "Pattern").bstrVal, "Horizontal");
  // The put reports success although the scale stays at 1 while a stock pattern is set, so a
  // caller cannot tell from the result that nothing changed.
  ASSERT_EQ(DispatchPut(fill.get(), "PatternScale", VariantR8(3)), S_OK);
  EXPECT_FLOAT_EQ(doc->m_defFill.scale, 1.0f);
  EXPECT_EQ(Failure(fill.get(), "Pattern", VariantBstr("No such pattern")), "Unknown fill pattern");
}

TEST_F(FormatObjects, FontAlignmentsShareTheFlagWord)
{
  ComPtr<IDispatch> font = Get(document.get(), "DefaultFont");
  ASSERT_TRUE(font);
  doc->m_defFont.flags = 0;
  ASSERT_EQ(DispatchPut(font.get(), "HAlign", VariantI4(3)), S_OK);
  ASSERT_EQ(DispatchPut(font.get(), "VAlign", VariantI4(4)), S_OK);
  // 0x000E is 2 + 12, which fits each alignment being kept as its value less one: HAlign 3 gives 2
  // in the lowest two bits, VAlign 4 gives 3 in the next two (3 << 2 = 12). Neither put may
  // disturb the other's bits.
  EXPECT_EQ(doc->m_defFont.flags, 0x000E);
  EXPECT_EQ(Read(font.get(), "HAlign").lVal, 3);
  EXPECT_EQ(Read(font.get(), "VAlign").lVal, 4);
  EXPECT_EQ(Failure(font.get(), "VAlign", VariantI4(5)), "Parameter 1 must be >= 1 and <= 4");
  // One bit of the top four is enough for Background to read as True, whereas writing True sets
  // all four.
  doc->m_defFont.flags = 0x1000;
  EXPECT_EQ(Read(font.get(), "Background").boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchPut(font.get(), "Background", Bool(-1)), S_OK);
  EXPECT_EQ(doc->m_defFont.flags & 0xF000, 0xF000);
  EXPECT_EQ(Failure(font.get(), "Size", VariantR8(289)), "Parameter 1 must be >= 0 and <= 288");
}

// Sizes are kept in thousandths of an inch, so 4 becomes 4000. The upper limit itself is allowed
// but zero is not, unlike a line's width, whose range starts at 0.
TEST_F(FormatObjects, MarkerIndexAndSize)
{
  g_pageUnits = 1;
  ComPtr<IDispatch> marker = Get(document.get(), "DefaultSymbol");
  ASSERT_TRUE(marker);
  EXPECT_EQ(Failure(marker.get(), "Index", VariantI4(-1)), "Parameter 1 must be >= 0");
  ASSERT_EQ(DispatchPut(marker.get(), "Size", VariantR8(4)), S_OK);
  EXPECT_DOUBLE_EQ(doc->m_defMarker.size, 4000);
  EXPECT_EQ(Failure(marker.get(), "Size", VariantR8(0)), "Parameter 1 must be > 0 and <= 4");
}

TEST_F(FormatObjects, OneObjectPerRecordCutOffWhenTheRecordGoes)
{
  ComPtr<IDispatch> a = Get(document.get(), "DefaultLine");
  ComPtr<IDispatch> b = Get(document.get(), "DefaultLine");
  EXPECT_EQ(a.get(), b.get());

  // A record outside the document, so the test can release it while it still holds the object.
  LINEBUNDLE record;
  IDispatch* raw = nullptr;
  ASSERT_EQ(automation::GetLineFormatObject(&record, &doc->m_lineStyleTable, nullptr, &raw), S_OK);
  // The reference handed out belongs to the caller; Attach takes it over without adding another.
  ComPtr<IDispatch> object = ComPtr<IDispatch>::Attach(raw);
  ASSERT_EQ(DispatchPut(object.get(), "Color", VariantI4(255)), S_OK);
  EXPECT_EQ(record.color, 255u);
  // Releasing the record cuts its object off, but the reference held here keeps the object itself
  // alive. A later call must therefore answer with an error and not reach for the record.
  ReleaseLineBundle(&record);
  VARIANT r;
  EXPECT_EQ(DispatchGet(object.get(), "Color", &r), RPC_E_DISCONNECTED);
}

// The object that handed a format object out: counts what it hears.
class CountingOwner : public automation::IAutomationOwner {
public:
  // Each call overwrites the last arguments, so a test checks calls as well to know that exactly
  // the expected notifications came.
  void OnChildChanged(const void* record, DWORD mask, int rebuild, BYTE tag) override
  {
    ++calls;
    lastRecord = record;
    lastMask = mask;
    lastRebuild = rebuild;
    lastTag = tag;
  }
  IDispatch* GetDispatch() override { return nullptr; }
  int calls = 0;
  const void* lastRecord = nullptr;
  // The starting mask and rebuild are values no test expects. Mask 0 and rebuild 0 are real
  // notifications from SetNodes, so zeros here would let a check pass with no call made.
  DWORD lastMask = 0xFFFF;
  int lastRebuild = -1;
  BYTE lastTag = 0;
};

// A result without exception text becomes "hr " and its number. A put that wrongly succeeds thus
// shows as "hr 0" in the failed comparison.
std::string Description(HRESULT hr, const EXCEPINFO& ei)
{
  return hr == DISP_E_EXCEPTION ? std::string(ei.bstrDescription) : "hr " + std::to_string(hr);
}

// The record and the owner are members, so they outlive the object, which TearDown lets go before
// either is destroyed.
class LabelFormatObject : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    IDispatch* raw = nullptr;
    ASSERT_EQ(automation::GetLabelFormatObject(&record, &owner, &raw), S_OK);
    object = ComPtr<IDispatch>::Attach(raw);
  }
  void TearDown() override
  {
    object.Reset();
    // After the cut-off test this is the second release of the same record, so releasing must
    // accept a record whose object is already gone.
    ReleaseLabelFormat(&record);
    InProcessObjects::TearDown();
  }
  std::string PutFailure(const char* name, VARIANT value)
  {
    EXCEPINFO ei;
    HRESULT hr = DispatchCall(object.get(), name, DISPATCH_PROPERTYPUT, {value}, nullptr, &ei);
    return Description(hr, ei);
  }
  LABELFORMAT record;
  CountingOwner owner;
  ComPtr<IDispatch> object;
};

TEST_F(LabelFormatObject, KindAndDigitsKeepTheirBounds)
{
  VARIANT r;
  // Set straight in the record because a put cannot reach this kind: Type reads as 4 here, yet
  // putting 4 is refused below.
  record.kind = vkc::LF_CHARACTER;
  ASSERT_EQ(DispatchGet(object.get(), "Type", &r), S_OK);
  EXPECT_EQ(r.lVal, 4); // text: outside the interface's kinds
  ASSERT_EQ(DispatchPut(object.get(), "Type", VariantI4(2)), S_OK);
  EXPECT_EQ(record.kind, vkc::LF_EXPONENTIAL);
  EXPECT_EQ(owner.calls, 1); // one put, one notification
  EXPECT_EQ(owner.lastRecord, &record);
  // The mask tells the owner which property changed: 1 for Type here, and in the later checks 2
  // for NumDigits, 8 for AbsoluteValue and 32 for Postfix.
  EXPECT_EQ(owner.lastMask, 1u);
  EXPECT_EQ(owner.lastRebuild, 1);
  EXPECT_EQ(PutFailure("Type", VariantI4(4)), "Parameter 1 must be >= 1 and <= 3");
  EXPECT_EQ(PutFailure("Type", VariantI4(0)), "Parameter 1 must be >= 1 and <= 3");
  EXPECT_EQ(record.kind, vkc::LF_EXPONENTIAL);
  ASSERT_EQ(DispatchPut(object.get(), "NumDigits", VariantI4(15)), S_OK);
  EXPECT_EQ(record.digits, 15);
  EXPECT_EQ(owner.lastMask, 2u);
  EXPECT_EQ(PutFailure("NumDigits", VariantI4(16)), "Parameter 1 must be >= 0 and <= 15");
  EXPECT_EQ(PutFailure("NumDigits", VariantI4(-1)), "Parameter 1 must be >= 0 and <= 15");
  EXPECT_EQ(record.digits, 15);
  EXPECT_EQ(owner.calls, 2); // failed puts tell nobody
}

TEST_F(LabelFormatObject, FlagsTakeOnlyTrue)
{
  VARIANT yes, odd;
  yes.vt = VT_BOOL;
  yes.boolVal = VARIANT_TRUE;
  odd.vt = VT_BOOL;
  // 1 is true in C++ but is not VARIANT_TRUE, which is -1.
  odd.boolVal = 1;
  ASSERT_EQ(DispatchPut(object.get(), "Thousands", yes), S_OK);
  ASSERT_EQ(DispatchPut(object.get(), "AbsoluteValue", yes), S_OK);
  EXPECT_EQ(record.flags, vkc::LF_THOUSANDS | vkc::LF_ABSOLUTE);
  // The mask describes the latest put alone, AbsoluteValue, and does not gather up the one before
  // it.
  EXPECT_EQ(owner.lastMask, 8u);
  ASSERT_EQ(DispatchPut(object.get(), "Thousands", odd), S_OK); // not VARIANT_TRUE: cleared
  EXPECT_EQ(record.flags, vkc::LF_ABSOLUTE);
  VARIANT r;
  ASSERT_EQ(DispatchGet(object.get(), "AbsoluteValue", &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchGet(object.get(), "Thousands", &r), S_OK);
  EXPECT_EQ(r.boolVal, 0);
}

TEST_F(LabelFormatObject, PrefixAndPostfixHoldThirtyOneCharacters)
{
  const std::string longest(31, 'p');
  ASSERT_EQ(DispatchPut(object.get(), "Prefix", VariantBstr(longest)), S_OK);
  EXPECT_EQ(std::string(record.prefix), longest);
  EXPECT_EQ(PutFailure("Prefix", VariantBstr(longest + "x")), "Prefix is limited to 31 characters");
  // A text that is too long is refused whole, not cut to fit, so the earlier prefix stays.
  EXPECT_EQ(std::string(record.prefix), longest);
  ASSERT_EQ(DispatchPut(object.get(), "Postfix", VariantBstr(" km")), S_OK);
  EXPECT_EQ(owner.lastMask, 32u);
  EXPECT_EQ(PutFailure("Postfix", VariantBstr(std::string(32, 's'))), "Postfix is limited to 31 characters");
  VARIANT r;
  ASSERT_EQ(DispatchGet(object.get(), "Postfix", &r), S_OK);
  EXPECT_EQ(r.bstrVal, " km");
  // 16 two-byte characters do not fit the record's 31 bytes
  EXPECT_EQ(PutFailure("Prefix", VariantBstr(std::string(32, '\xC3').replace(1, 1, "\xA9"))),
            "Prefix is limited to 31 characters");
}

TEST_F(LabelFormatObject, OneObjectPerRecordCutOffWhenTheRecordGoes)
{
  IDispatch* again = nullptr;
  // Asking again with no owner still gives the existing object.
  ASSERT_EQ(automation::GetLabelFormatObject(&record, nullptr, &again), S_OK);
  EXPECT_EQ(again, object.get());
  // Each request hands out a reference of its own, which has to be given back.
  again->Release();
  LABELFORMAT copy = record; // a copy has no object of its own
  EXPECT_EQ(copy.wrapper, nullptr);
  ReleaseLabelFormat(&record);
  VARIANT r;
  EXPECT_EQ(DispatchGet(object.get(), "Prefix", &r), RPC_E_DISCONNECTED);
}

// A spectrum object over a spectrum of its own, with the named list holding
// two spectra for the test.
class SpectrumObject : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    spectrum = new ColorMap;
    // The data range 10 to 20 differs from the default 0 to 1, so tests can tell a kept range from
    // a reset one.
    spectrum->InitTwoColor(0x0000FF, 0xFF0000, 10, 20);
    IDispatch* raw = nullptr;
    // 7 is a tag for the owner; it comes back as lastTag with the notifications.
    ASSERT_EQ(automation::GetColorSpectrumObject(spectrum, &owner, 7, &raw), S_OK);
    object = ComPtr<IDispatch>::Attach(raw);
    savedList = g_colorSpectra;
    // Names are found by comparing content, so the list is emptied to leave the two spectra added
    // below as the only possible matches.
    g_colorSpectra.RemoveAll();
    ColorMap grey;
    grey.SetTwoColors(0x000000, 0xFFFFFF);
    g_colorSpectra.AddSpectrum(true, NamedColorMap("Greys", grey), true);
    ColorMap warm;
    const ColorNode nodes[] = {{0.0, 0x00FFFF}, {0.25, 0x0080FF}, {1.0, 0x0000FF}};
    warm.CopyNodes(nodes, 3);
    g_colorSpectra.AddSpectrum(true, NamedColorMap("Warm", warm), true);
    // The process id keeps test runs going on side by side out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("lx-spectrum-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override
  {
    object.Reset();
    // Null after the cut-off test, which deletes the spectrum itself; deleting null does nothing.
    delete spectrum;
    g_colorSpectra = savedList;
    std::filesystem::remove_all(folder);
    InProcessObjects::TearDown();
  }
  static VARIANT Doubles(std::vector<double> values)
  {
    return VariantArray(ArrayToSafeArray(VT_R8, static_cast<int>(values.size()), values.data()));
  }
  static VARIANT Longs(std::vector<int32_t> values)
  {
    return VariantArray(ArrayToSafeArray(VT_I4, static_cast<int>(values.size()), values.data()));
  }
  // Gives "ok" for S_OK alone; any other result comes back as its message or number, so one string
  // comparison covers both outcomes.
  std::string Call(const char* name, std::vector<VARIANT> args)
  {
    EXCEPINFO ei;
    HRESULT hr = DispatchCall(object.get(), name, DISPATCH_METHOD, args, nullptr, &ei);
    return hr == S_OK ? "ok" : Description(hr, ei);
  }
  // Reads the nodes from the spectrum itself, so a mistake in the NodePositions property cannot
  // hide one in SetNodes.
  std::vector<double> Positions()
  {
    std::vector<double> out;
    for (int i = 0; i < spectrum->GetCount(); ++i)
      out.push_back(spectrum->GetNodes()[i].position);
    return out;
  }
  std::string Name()
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(object.get(), "Name", &r), S_OK);
    return r.bstrVal;
  }
  // A plain pointer, because one test must delete the spectrum while the object is still held.
  ColorMap* spectrum = nullptr;
  CountingOwner owner;
  ComPtr<IDispatch> object;
  CColorSpecTable savedList;
  std::filesystem::path folder;
};

TEST_F(SpectrumObject, SetNodesChecksInOrderAndChangesNothingOnFailure)
{
  struct Case {
    std::vector<double> positions;
    std::vector<int32_t> colors;
    const char* expected;
  };
  // The single node {0} also fails to end at 1.0, so its message shows that the count is checked
  // before the ends. In the last case both arrays are of the right type, and it is the unequal
  // length, 3 against 2, that is refused.
  const std::vector<Case> cases = {
      {{0, .6, .4, 1}, {1, 2, 3, 4}, "Position 2 out of order"},
      {{.1, 1}, {1, 2}, "First position must equal 0.0 and last position must equal 1.0"},
      {{0, .5}, {1, 2}, "First position must equal 0.0 and last position must equal 1.0"},
      {{0}, {1}, "2 or more nodes are required"},
      {{0, .5, 1}, {1, 2}, "Colors must be a singly dimensioned array of type long"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call("SetNodes", {Doubles(c.positions), Longs(c.colors)}), c.expected);
    // The two nodes from SetUp must still be there after each refusal.
    EXPECT_EQ(Positions(), (std::vector<double>{0, 1}));
  }
  // the call converts arrays to the declared element types; an array of two
  // dimensions is refused
  SAFEARRAYBOUND bounds[2];
  bounds[0].cElements = 2;
  bounds[1].cElements = 2;
  VARIANT square = VariantArray(SafeArrayCreate(VT_R8, 2, bounds));
  EXPECT_EQ(Call("SetNodes", {square, Longs({1, 2})}), "Positions must be a singly dimensioned array of type double");
  VARIANT squareColors = VariantArray(SafeArrayCreate(VT_I4, 2, bounds));
  EXPECT_EQ(Call("SetNodes", {Doubles({0, 1}), squareColors}), "Colors must be a singly dimensioned array of type long");
  // None of the refused calls above may have notified the owner.
  EXPECT_EQ(owner.calls, 0);

  // Equal neighbours pass the order check; only a position below the one before it is out of
  // order.
  ASSERT_EQ(Call("SetNodes", {Doubles({0, .5, .5, 1}), Longs({0x10, 0x20, 0x30, 0x40})}), "ok"); // a sharp step
  EXPECT_EQ(Positions(), (std::vector<double>{0, .5, .5, 1}));
  EXPECT_EQ(spectrum->GetNodes()[2].color, 0x30u);
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(owner.lastMask, 0u);
  EXPECT_EQ(owner.lastRebuild, 0);
  EXPECT_EQ(owner.lastTag, 7);
  EXPECT_DOUBLE_EQ(spectrum->dataMin, 10); // the data range stays
  EXPECT_DOUBLE_EQ(spectrum->dataMax, 20);

  VARIANT r;
  ASSERT_EQ(DispatchGet(object.get(), "NodeColors", &r), S_OK);
  ASSERT_EQ(r.vt, VT_ARRAY | VT_I4);
  std::vector<int32_t> colors;
  EXPECT_EQ(SafeArrayToLongs(r.parray, &colors), 4);
  EXPECT_EQ(colors, (std::vector<int32_t>{0x10, 0x20, 0x30, 0x40}));
  ASSERT_EQ(DispatchGet(object.get(), "NodePositions", &r), S_OK);
  ASSERT_EQ(r.vt, VT_ARRAY | VT_R8);
  EXPECT_EQ(SafeArrayTotalCount(r.parray), 4u);
}

// Unlike SetNodes, this form accepts arrays of different lengths and ignores the surplus.
TEST_F(SpectrumObject, SetNodes2TakesTheShorterArrayByReference)
{
  // The temporary vector lives until the end of the full statement, so its data is valid
  // throughout the call.
  SAFEARRAY* positions = ArrayToSafeArray(VT_R8, 3, std::vector<double>{0, .5, 1}.data());
  SAFEARRAY* colors = ArrayToSafeArray(VT_I4, 2, std::vector<int32_t>{1, 2}.data());
  // The variant holds the address of the caller's variable, not the array, so that variable must
  // stay in place during the call.
  auto byRef = [](SAFEARRAY** slot, VARTYPE vt) {
    VARIANT v;
    v.vt = VT_BYREF | VT_ARRAY | vt;
    v.pparray = slot;
    return v;
  };
  // two nodes are taken, and the second position is not 1
  EXPECT_EQ(Call("SetNodes2", {byRef(&positions, VT_R8), byRef(&colors, VT_I4)}),
            "First position must equal 0.0 and last position must equal 1.0");
  // The arrays remain the caller's after a by-reference call, so the test destroys them itself.
  SafeArrayDestroy(positions);
  // Cut to the two colours' length this is 0, 1, which is valid; the third position is not looked
  // at.
  positions = ArrayToSafeArray(VT_R8, 3, std::vector<double>{0, 1, 1}.data());
  EXPECT_EQ(Call("SetNodes2", {byRef(&positions, VT_R8), byRef(&colors, VT_I4)}), "ok");
  EXPECT_EQ(Positions(), (std::vector<double>{0, 1}));
  SafeArrayDestroy(positions);
  SafeArrayDestroy(colors);
}

TEST_F(SpectrumObject, TheListGivesNodesAndNamesButNotDataLimits)
{
  // The red and blue pair from SetUp matches neither spectrum in the list.
  EXPECT_EQ(Name(), "Unknown");
  // The name is matched without regard to case.
  ASSERT_EQ(Call("LoadFromList", {VariantBstr("wARM")}), "ok");
  EXPECT_EQ(Positions(), (std::vector<double>{0, .25, 1}));
  EXPECT_DOUBLE_EQ(spectrum->dataMin, 10);
  EXPECT_DOUBLE_EQ(spectrum->dataMax, 20);
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(Name(), "Warm"); // found by content, other data limits or not
  ASSERT_EQ(Call("LoadFromList", {VariantBstr("Wram")}), "ok"); // unknown: nothing changes
  ASSERT_EQ(Call("LoadFromList", {VariantBstr(std::string(200, 'W'))}), "ok");
  EXPECT_EQ(Positions(), (std::vector<double>{0, .25, 1}));
  // Still the one notification from the first load: the two unknown names reported success but
  // told the owner nothing.
  EXPECT_EQ(owner.calls, 1);
  ASSERT_EQ(Call("SetNodes", {Doubles({0, .25, 1}), Longs({0x00FFFF, 0x0080FF, 0x0000FE})}), "ok");
  EXPECT_EQ(Name(), "Unknown"); // one colour differs
}

TEST_F(SpectrumObject, DataLimitsDefaultToZeroAndOne)
{
  ASSERT_EQ(Call("SetDataLimits", {VariantR8(5), VariantR8(2)}), "ok"); // min above max is kept
  VARIANT r;
  ASSERT_EQ(DispatchGet(object.get(), "MinDatVal", &r), S_OK);
  EXPECT_DOUBLE_EQ(r.dblVal, 5);
  ASSERT_EQ(DispatchGet(object.get(), "MaxDatVal", &r), S_OK);
  EXPECT_DOUBLE_EQ(r.dblVal, 2);
  // Both arguments left out, so the defaults replace the 5 and 2 set above.
  ASSERT_EQ(Call("SetDataLimits", {}), "ok");
  EXPECT_DOUBLE_EQ(spectrum->dataMin, 0);
  EXPECT_DOUBLE_EQ(spectrum->dataMax, 1);
  EXPECT_EQ(owner.lastRebuild, 1);
}

TEST_F(SpectrumObject, SavedWithoutAnyDialogAndLoadedBack)
{
  ASSERT_EQ(Call("SetNodes", {Doubles({0, .5, 1}), Longs({0x0000FF, 0x00FF00, 0xFF0000})}), "ok");
  const std::string file = (folder / "three.clr").string();
  // AutoSave false would ask for a name: a call writes the file all the same
  ASSERT_EQ(Call("SaveFile", {VariantBstr(file), VariantBool(false)}), "ok");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().substr(0, 12), "ColorMap 1 1");
  // Positions are written as percentages and colours as red, green, blue: 0.5 with 0x00FF00 gives
  // 50.000000 and 0 255 0.
  EXPECT_NE(text.str().find("   50.000000   0 255   0"), std::string::npos) << text.str();
  // Taken after the save, so the two further calls expected below are those of SetNodes and
  // LoadFile.
  const int before = owner.calls;

  // Replaces the three nodes with two, so that finding three again proves they came from the file.
  ASSERT_EQ(Call("SetNodes", {Doubles({0, 1}), Longs({1, 2})}), "ok");
  ASSERT_EQ(Call("LoadFile", {VariantBstr((folder / "three").string())}), "ok"); // ".clr" added
  EXPECT_EQ(Positions(), (std::vector<double>{0, .5, 1}));
  EXPECT_EQ(spectrum->GetNodes()[1].color, 0x00FF00u);
  EXPECT_EQ(owner.calls, before + 2); // saving tells nobody

  const std::string missing = (folder / "none.clr").string();
  EXPECT_EQ(Call("LoadFile", {VariantBstr(missing)}), "Unable to find " + missing);
  EXPECT_EQ(Call("LoadFile", {VariantBstr("")}), "Unable to find "); // no dialog in a call
  // Only the first 15 characters, the length of "Unable to find ", are compared, which leaves open
  // how so long a name is reported.
  EXPECT_EQ(Call("LoadFile", {VariantBstr(std::string(300, 'a'))}).substr(0, 15), "Unable to find ");
  {
    // The inner block closes the stream, so the text is on disk before LoadFile reads it.
    std::ofstream bad(folder / "bad.clr");
    bad << "ColorMap 1 1\n  0 0 0 0\n 60 1 1 1\n 40 2 2 2\n100 3 3 3\n";
  }
  // Position 40 follows 60, so the file is refused, and the nodes loaded before must survive the
  // failed load.
  EXPECT_NE(Call("LoadFile", {VariantBstr((folder / "bad.clr").string())}), "ok");
  EXPECT_EQ(Positions(), (std::vector<double>{0, .5, 1}));
}

TEST_F(SpectrumObject, OneObjectPerSpectrumCutOffWhenItGoes)
{
  IDispatch* again = nullptr;
  // A null owner and another tag make no difference to which object is returned.
  ASSERT_EQ(automation::GetColorSpectrumObject(spectrum, nullptr, 0, &again), S_OK);
  EXPECT_EQ(again, object.get());
  again->Release();
  ColorMap copy(*spectrum);
  EXPECT_EQ(copy.GetAutomationObject(), nullptr);
  // The spectrum's destructor must cut the object off, since the test still holds a reference to
  // it.
  delete spectrum;
  // Keeps TearDown from deleting the spectrum a second time.
  spectrum = nullptr;
  VARIANT r;
  EXPECT_EQ(DispatchGet(object.get(), "MinDatVal", &r), RPC_E_DISCONNECTED);
}

} // namespace
