// The line, fill, font and marker format objects over a document's default records.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/Attrib.h"
#include "attributes/Attributes.h"
#include "automation/AutoBase.h"
#include "core/Globals.h"
#include "in_process_objects.h"

namespace {

class FormatObjects : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    VARIANT r;
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    document = ComPtr<IDispatch>(r.pdispVal);
    savedUnits = g_pageUnits;
  }
  void TearDown() override
  {
    g_pageUnits = savedUnits;
    document.Reset();
    InProcessObjects::TearDown();
  }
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
  static VARIANT Bool(int16_t v)
  {
    VARIANT b;
    b.vt = VT_BOOL;
    b.boolVal = v;
    return b;
  }
  ComPtr<IDispatch> document;
  uint16_t savedUnits = 1;
};

TEST_F(FormatObjects, LineWidthsAreWholeThousandthsWithinHalfAnInch)
{
  g_pageUnits = 1;
  ComPtr<IDispatch> line = Get(document.get(), "DefaultLine");
  ASSERT_TRUE(line);
  doc->SetModifiedFlag(false);
  ASSERT_EQ(DispatchPut(line.get(), "Width", VariantR8(0.0123)), S_OK);
  EXPECT_DOUBLE_EQ(Read(line.get(), "Width").dblVal, 0.012);
  EXPECT_EQ(doc->m_defLine.width, 12);
  EXPECT_TRUE(doc->IsModified()); // saved with the document
  g_pageUnits = 2;
  EXPECT_EQ(DispatchPut(line.get(), "Width", VariantR8(1.27)), S_OK);
  EXPECT_EQ(Failure(line.get(), "Width", VariantR8(1.28)), "Parameter 1 must be >= 0 and <= 1.27");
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
  doc->m_defFill.scale = 3.0f;
  ASSERT_EQ(DispatchPut(fill.get(), "Pattern", VariantBstr("Horizontal")), S_OK);
  EXPECT_EQ(doc->m_defFill.pattern, vkc::FP_HORIZONTAL);
  EXPECT_FLOAT_EQ(doc->m_defFill.scale, 1.0f); // a stock pattern has no scale of its own
  EXPECT_EQ(Read(fill.get(), "Pattern").bstrVal, "Horizontal");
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
  EXPECT_EQ(doc->m_defFont.flags, 0x000E);
  EXPECT_EQ(Read(font.get(), "HAlign").lVal, 3);
  EXPECT_EQ(Read(font.get(), "VAlign").lVal, 4);
  EXPECT_EQ(Failure(font.get(), "VAlign", VariantI4(5)), "Parameter 1 must be >= 1 and <= 4");
  doc->m_defFont.flags = 0x1000;
  EXPECT_EQ(Read(font.get(), "Background").boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchPut(font.get(), "Background", Bool(-1)), S_OK);
  EXPECT_EQ(doc->m_defFont.flags & 0xF000, 0xF000);
  EXPECT_EQ(Failure(font.get(), "Size", VariantR8(289)), "Parameter 1 must be >= 0 and <= 288");
}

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

  LINEBUNDLE record;
  IDispatch* raw = nullptr;
  ASSERT_EQ(automation::GetLineFormatObject(&record, &doc->m_lineStyleTable, nullptr, &raw), S_OK);
  ComPtr<IDispatch> object = ComPtr<IDispatch>::Attach(raw);
  ASSERT_EQ(DispatchPut(object.get(), "Color", VariantI4(255)), S_OK);
  EXPECT_EQ(record.color, 255u);
  ReleaseLineBundle(&record);
  VARIANT r;
  EXPECT_EQ(DispatchGet(object.get(), "Color", &r), RPC_E_DISCONNECTED);
}

} // namespace
