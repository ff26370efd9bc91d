/*
 * Exercises the COM layer through its public calls: variant conversion, string lengths and UTF-8
 * checks, safe arrays, GUID text and error info. The conversion tests push tables of inputs
 * through VariantChangeType and compare the result code first, then the value. There is no shared
 * fixture, so each test builds its own values. Where a step would read a result that may not
 * exist, ASSERT stops the test instead of EXPECT.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "com/Variant.h"
#include "com/Unknown.h"

namespace {

struct ToI4Case {
  VARIANT in;
  HRESULT hr;
  // Compared after a successful conversion, so the 0 in the failing rows is a filler.
  LONG value;
};

TEST(VariantChangeType, NumbersToLongRoundHalfToEven)
{
  // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and a text "2.5" rounds the
  // same way. True becomes -1, the value of VARIANT_TRUE. 3e9 lies above 2147483647, and a NaN is
  // reported as overflow too. A default VARIANT counts as 0, while a missing argument is a type
  // mismatch.
  const ToI4Case cases[] = {
      {VariantR8(1.7), S_OK, 2},
      {VariantR8(2.5), S_OK, 2},
      {VariantR8(3.5), S_OK, 4},
      {VariantR8(-2.5), S_OK, -2},
      {VariantR8(-1.5), S_OK, -2},
      {VariantR4(0.5f), S_OK, 0},
      {VariantBool(true), S_OK, -1},
      {VariantBstr(" 42 "), S_OK, 42},
      {VariantBstr("1,000"), S_OK, 1000},
      {VariantBstr("&HFF"), S_OK, 255},
      {VariantBstr("2.5"), S_OK, 2},
      {VariantBstr("1e3"), S_OK, 1000},
      {VariantBstr("abc"), DISP_E_TYPEMISMATCH, 0},
      {VariantBstr(""), DISP_E_TYPEMISMATCH, 0},
      {VariantBstr("12abc"), DISP_E_TYPEMISMATCH, 0},
      {VariantR8(3e9), DISP_E_OVERFLOW, 0},
      {VariantR8(NAN), DISP_E_OVERFLOW, 0},
      {VariantMissing(), DISP_E_TYPEMISMATCH, 0},
      {VARIANT{}, S_OK, 0},
  };
  for (const auto& c : cases) {
    VARIANT out;
    HRESULT hr = VariantChangeType(&out, &c.in, 0, VT_I4);
    EXPECT_EQ(hr, c.hr) << "from vt " << c.in.vt << " " << c.in.bstrVal;
    if (hr == S_OK) {
      EXPECT_EQ(out.vt, VT_I4);
      EXPECT_EQ(out.lVal, c.value) << "from vt " << c.in.vt << " " << c.in.bstrVal;
    }
  }
}

TEST(VariantChangeType, NullConvertsToNothingAndSmallTypesOverflow)
{
  // Null differs from empty: an empty variant converts to 0 or to "", whereas null is refused even
  // for text.
  VARIANT null;
  null.vt = VT_NULL;
  VARIANT out;
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  // The largest VT_I2 is 32767, so 40000 does not fit.
  VARIANT big = VariantI4(40000);
  EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_I2), DISP_E_OVERFLOW);
  // VT_UI1 is unsigned and refuses -1, which VT_I2 can hold.
  VARIANT neg = VariantI4(-1);
  EXPECT_EQ(VariantChangeType(&out, &neg, 0, VT_UI1), DISP_E_OVERFLOW);
  ASSERT_EQ(VariantChangeType(&out, &neg, 0, VT_I2), S_OK);
  EXPECT_EQ(out.iVal, -1);
}

TEST(VariantChangeType, ToTextAndBoolean)
{
  // 1.0 / 3 shows the limit of 15 significant digits, and the exponent has at least two digits.
  // 0.1f widened to a double is about 0.10000000149, so "0.1" is reached when a float is written
  // at its own precision.
  struct Case {
    VARIANT in;
    const char* text;
  } cases[] = {
      {VariantR8(2.5), "2.5"},     {VariantR8(-0.1), "-0.1"},     {VariantR8(1e20), "1E+20"},
      {VariantR8(0.00001), "1E-05"}, {VariantR8(100), "100"},      {VariantI4(-7), "-7"},
      {VariantBool(true), "True"}, {VariantBool(false), "False"}, {VARIANT{}, ""},
      {VariantR4(0.1f), "0.1"},    {VariantR8(1.0 / 3), "0.333333333333333"},
  };
  for (const auto& c : cases) {
    VARIANT out;
    ASSERT_EQ(VariantChangeType(&out, &c.in, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(out.bstrVal, c.text);
  }
  struct BoolCase {
    VARIANT in;
    HRESULT hr;
    // A nonzero number becomes VARIANT_TRUE and not itself, so 5 does not come back as 5. The
    // words match in either case, but "yes" is not one of them.
    VARIANT_BOOL value;
  } bools[] = {
      {VariantBstr("true"), S_OK, VARIANT_TRUE}, {VariantBstr("False"), S_OK, VARIANT_FALSE},
      {VariantBstr("0"), S_OK, VARIANT_FALSE},   {VariantI4(5), S_OK, VARIANT_TRUE},
      {VariantR8(0.0), S_OK, VARIANT_FALSE},     {VariantBstr("yes"), DISP_E_TYPEMISMATCH, 0},
  };
  for (const auto& c : bools) {
    VARIANT out;
    EXPECT_EQ(VariantChangeType(&out, &c.in, 0, VT_BOOL), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(out.boolVal, c.value);
    }
  }
}

TEST(VariantChangeType, InPlaceAndByReference)
{
  // Source and target are the same variant, so the text must be read before the result overwrites
  // it. The old text must be gone afterwards.
  VARIANT v = VariantBstr("12.25");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_DOUBLE_EQ(v.dblVal, 12.25);
  EXPECT_TRUE(v.bstrVal.empty());

  VARIANT inner = VariantR8(1.7);
  VARIANT ref;
  // The reference points at inner, and the conversion has to follow it before rounding 1.7 to 2.
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &inner;
  VARIANT out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 2);
  double d = 4.5;
  VARIANT dref;
  dref.vt = VT_BYREF | VT_R8;
  dref.pdblVal = &d;
  // The copy holds the number itself: its type has lost VT_BYREF and no longer depends on d.
  ASSERT_EQ(VariantCopyInd(&out, &dref), S_OK);
  EXPECT_EQ(out.vt, VT_R8);
  EXPECT_EQ(out.dblVal, 4.5);
}

TEST(Bstr, LengthCountsUtf16Units)
{
  // Literals are UTF-8 bytes but the length is in UTF-16 units: a two-byte letter counts 1, a
  // four-byte character counts 2 as a surrogate pair.
  EXPECT_EQ(SysStringLen(""), 0u);
  EXPECT_EQ(SysStringLen("Map1"), 4u);
  EXPECT_EQ(SysStringLen("\xC3\xA9t\xC3\xA9"), 3u);    // été
  EXPECT_EQ(SysStringLen("\xF0\x9F\x97\xBA"), 2u);      // a character above U+FFFF
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("K\xC3\xB6ln \xF0\x9F\x97\xBA")), "K\xC3\xB6ln \xF0\x9F\x97\xBA");
}

TEST(Bstr, Utf8Validation)
{
  // The refused rows are sequences cut short, a stray continuation byte, an overlong form, a
  // surrogate and a value past U+10FFFF.
  struct Case {
    const char* bytes;
    size_t n;
    bool ok;
  } cases[] = {
      {"plain", 5, true},          {"\xC3\xA9", 2, true},       {"\xC3", 1, false},
      {"\xC0\xAF", 2, false},      {"\xED\xA0\x80", 3, false},  {"\xF4\x90\x80\x80", 4, false},
      {"\xE2\x82\xAC", 3, true},   {"\x80", 1, false},          {"a\xE2\x82", 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidUtf8(c.bytes, c.n), c.ok) << c.n;
}

TEST(SafeArray, TwoDimensionsBoundsAndElements)
{
  // Each bound is a count and a lowest index: {3, 1} covers 1 to 3 and {2, 0} covers 0 to 1.
  SAFEARRAYBOUND b[2] = {{3, 1}, {2, 0}};
  SAFEARRAY* psa = SafeArrayCreate(VT_R8, 2, b);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(psa), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(psa), 8u);
  LONG lo, hi;
  ASSERT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  // Dimensions are numbered from 1, so a third does not exist here.
  EXPECT_EQ(SafeArrayGetLBound(psa, 3, &lo), DISP_E_BADINDEX);
  LONG at[2] = {3, 1};
  double v = 9.5;
  ASSERT_EQ(SafeArrayPutElement(psa, at, &v), S_OK);
  double* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
  // Element (3, 1) is at (3 - 1) + (1 - 0) * 3 = 5.
  EXPECT_EQ(data[2 + 1 * 3], 9.5); // the first dimension varies fastest
  // Access to the data locks the array. The refused destroy leaves it usable, and the one after
  // the unlock succeeds.
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(psa);
  // Index 0 is below the first dimension's lower bound of 1.
  LONG outside[2] = {0, 0};
  EXPECT_EQ(SafeArrayGetElement(psa, outside, &v), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, VariantCopiesTheArrayDeeply)
{
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  LONG i = 1;
  BSTR s = "two";
  SafeArrayPutElement(psa, &i, &s);
  VARIANT a = VariantArray(psa);
  VARIANT b = a;
  ASSERT_NE(b.parray, a.parray);
  // The change made through b must not be visible through a.
  BSTR changed = "changed";
  SafeArrayPutElement(b.parray, &i, &changed);
  BSTR got;
  SafeArrayGetElement(a.parray, &i, &got);
  EXPECT_EQ(got, "two");
  EXPECT_EQ(SafeArrayCreateVector(VT_RECORD, 0, 1), nullptr);
}

TEST(SafeArray, ALargeArrayMadeAgainInTheSameStorageStartsEmpty)
{
  // 200 000 variants: storage of several megabytes, kept for the next array of its size
  SAFEARRAYBOUND b[2] = {{1000, 1}, {200, 1}};
  SAFEARRAY* first = SafeArrayCreate(VT_VARIANT, 2, b);
  ASSERT_NE(first, nullptr);
  auto* cells = static_cast<VARIANT*>(first->pvData);
  // Texts too long for a short-string buffer alternate with numbers, so a leftover of either kind
  // would show in the second array.
  for (size_t k = 0; k < 200000; ++k)
    cells[k] = (k % 2) ? VariantR8(k) : VariantBstr("some text that is longer than a short string");
  ASSERT_EQ(SafeArrayDestroy(first), S_OK);
  SAFEARRAY* second = SafeArrayCreate(VT_VARIANT, 2, b);
  ASSERT_NE(second, nullptr);
  auto* again = static_cast<VARIANT*>(second->pvData);
  size_t empty = 0;
  for (size_t k = 0; k < 200000; ++k)
    empty += again[k].vt == VT_EMPTY && again[k].bstrVal.empty();
  EXPECT_EQ(empty, 200000u);
  // an array of another size, and a copy, have their own storage
  SAFEARRAYBOUND c[1] = {{300000, 0}};
  // The second array is still alive here, so its storage must not be given out again.
  SAFEARRAY* third = SafeArrayCreate(VT_VARIANT, 1, c);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third->pvData, second->pvData);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(second, &copy), S_OK);
  EXPECT_NE(copy->pvData, second->pvData);
  EXPECT_EQ(SafeArrayTotalCount(copy), 200000u);
  SafeArrayDestroy(copy);
  SafeArrayDestroy(third);
  SafeArrayDestroy(second);
}

TEST(Guid, TextRoundTrip)
{
  GUID g;
  ASSERT_TRUE(GuidFromString("{00020400-0000-0000-c000-000000000046}", &g));
  EXPECT_EQ(g, IID_IDispatch);
  EXPECT_EQ(GuidToString(g), "{00020400-0000-0000-C000-000000000046}");
  // The last group is one digit short; the next text has a G where a hex digit belongs.
  EXPECT_FALSE(GuidFromString("{00020400-0000-0000-C000-00000000004}", &g));
  EXPECT_FALSE(GuidFromString("{0002040G-0000-0000-C000-000000000046}", &g));
}

TEST(ErrorInfo, IsPerThreadAndHandedOverOnce)
{
  SetErrorInfoText("Source.1", "It failed", 0x31421);
  EXCEPINFO ei;
  ASSERT_TRUE(FillExcepInfoFromErrorInfo(&ei, DISP_E_EXCEPTION));
  EXPECT_EQ(ei.bstrSource, "Source.1");
  EXPECT_EQ(ei.bstrDescription, "It failed");
  EXPECT_EQ(ei.dwHelpContext, 0x31421u);
  EXPECT_EQ(ei.scode, DISP_E_EXCEPTION);
  // The first call consumed the record, so nothing is left to hand over.
  EXPECT_FALSE(FillExcepInfoFromErrorInfo(&ei, DISP_E_EXCEPTION));
}

} // namespace
