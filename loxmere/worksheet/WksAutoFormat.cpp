// The cell format object (the formatting of a block of cells, read as one
// format with mixed fields null, written cell by cell with every other field
// kept) and the page setup object (the document's print settings, fetched
// afresh and written back whole by every call).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "afx/CommonDialogs.h"
#include "win/memory.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksCellFormats.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksPageSetup.h"
#include "worksheet/WksPrintSettings.h"

namespace {

// Fetches the application object for the Application property of both classes below. A missing
// host, a failed call and a null result all end in the same error, and out is written only on
// success. No reference is added here, so the pointer goes to the caller exactly as the host
// supplied it.
HRESULT ApplicationOf(IDispatch** out)
{
  void* d = nullptr;
  if (!g_wks.host || !g_wks.host->GetApplicationDispatch(&d) || !d)
    return ReportAutomationError(19089);
  *out = static_cast<IDispatch*>(d);
  return S_OK;
}

// ---- cell format -------------------------------------------------------------

class CWksAutoCellFormat final : public CWksAutoDependant {
 public:
  // The corners are inclusive and must already be ordered and free of -1, because nothing here
  // checks them. CreateWksCellFormatObject does that work before it calls this constructor.
  CWksAutoCellFormat(const DispatchTable* table, CWksAutoDocument* doc, int fr, int fc, int lr, int lc)
      : CWksAutoDependant(table, "IWksCellFormat", doc), m_firstRow(fr), m_firstCol(fc), m_lastRow(lr), m_lastCol(lc)
  {
  }

  HRESULT get_Application(IDispatch** out)
  {
    return Run([&] { return ApplicationOf(out); });
  }
  HRESULT get_Parent(IDispatch** out)
  {
    // Builds a range object from the stored corners on every call, so two reads of Parent are two
    // separate requests to MakeWksRange.
    return Run([&]() -> HRESULT {
      IDispatch* r = MakeWksRange(m_document, m_firstRow, m_firstCol, m_lastRow, m_lastCol);
      if (!r)
        return DISP_E_EXCEPTION;
      *out = r;
      return S_OK;
    });
  }
  HRESULT get_Alignment(VARIANT* out) { return GetField(out, WKS_FMT_ALIGNMENT); }
  // The pattern of all the setters here: check the value, fill one field of a zeroed record, and
  // pass Apply a mask that has a 0 bit only for that field. The zeros in the other fields are
  // harmless because their keep bits are set.
  HRESULT put_Alignment(LONG value)
  {
    return Run([&]() -> HRESULT {
      if (value < 0 || value > 3)
        return ReportAutomationError(19080, "alignnment");
      WksFormat f{};
      f.alignment = static_cast<int16_t>(value);
      // The full mask is 0x7F; 0x6F is that mask without 0x10, so only the field of bit 0x10 is
      // written.
      return Apply(f, 0x6F);
    });
  }
  HRESULT get_BackColor(VARIANT* out) { return GetField(out, WKS_FMT_BACK_COLOR); }
  HRESULT put_BackColor(LONG value)
  {
    // No range check is made: any LONG is passed on as the colour. The mask 0x5F leaves out bit
    // 0x20.
    return Run([&]() -> HRESULT {
      WksFormat f{};
      f.backColor = value;
      return Apply(f, 0x5F);
    });
  }
  HRESULT get_NumericType(VARIANT* out) { return GetField(out, WKS_FMT_NUMERIC_TYPE); }
  HRESULT put_NumericType(LONG value)
  {
    return Run([&]() -> HRESULT {
      // This check keeps to the same 0 to 4 range that GetField insists on when reading, so a
      // value accepted here can be read back. It also has to come before the narrowing to uint8_t,
      // where 256 would turn into 0.
      if (value < 0 || value > 4)
        return ReportAutomationError(19080, "format code");
      WksFormat f{};
      f.numericType = static_cast<uint8_t>(value);
      return Apply(f, 0x7E);
    });
  }
  HRESULT get_Digits(VARIANT* out) { return GetField(out, WKS_FMT_DIGITS); }
  HRESULT put_Digits(SHORT value)
  {
    return Run([&]() -> HRESULT {
      // The limits are tested on the SHORT, before the cast to uint8_t could wrap a negative
      // number into a large positive one.
      if (value < 0 || value > 18)
        return ReportAutomationError(19084, "decimal digits", 0, 18);
      WksFormat f{};
      f.digits = static_cast<uint8_t>(value);
      return Apply(f, 0x7D);
    });
  }
  HRESULT get_Thousands(VARIANT* out) { return GetField(out, WKS_FMT_THOUSANDS); }
  HRESULT put_Thousands(VARIANT_BOOL value)
  {
    return Run([&]() -> HRESULT {
      WksFormat f{};
      // Bit 0 of flags is the thousands switch, the same bit GetField tests in its default case.
      // Any nonzero VARIANT_BOOL counts as true.
      f.flags = value ? 1 : 0;
      return Apply(f, 0x7B);
    });
  }
  HRESULT Reserved()
  {
    return Run([] { return static_cast<HRESULT>(120); });
  }
  // Unlike the VARIANT properties, this one returns a plain LONG and cannot express null, so the
  // mixed mask is read but not consulted. On failure out is left untouched.
  HRESULT get_DateFmtType(LONG* out)
  {
    return Run([&]() -> HRESULT {
      WksFormat f;
      uint32_t mixed;
      HRESULT hr = Read(&f, &mixed);
      if (hr >= 0)
        *out = f.dateFormat;
      return hr;
    });
  }
  // Only the date is passed, so the record goes out with time format 0. A caller who wants both
  // formats set should use SetDateTimeFmtType, which sends them in one record.
  HRESULT put_DateFmtType(LONG value) { return SetDateTime(&value, nullptr); }
  HRESULT get_TimeFmtType(LONG* out)
  {
    return Run([&]() -> HRESULT {
      WksFormat f;
      uint32_t mixed;
      HRESULT hr = Read(&f, &mixed);
      if (hr >= 0)
        *out = f.timeFormat;
      return hr;
    });
  }
  HRESULT put_TimeFmtType(LONG value) { return SetDateTime(nullptr, &value); }
  HRESULT SetDateTimeFmtType(LONG date, LONG time) { return SetDateTime(&date, &time); }

 private:
  // Private, so that outside code cannot delete the object or put it on the stack; its life ends
  // through Release.
  ~CWksAutoCellFormat() override = default;
  HWND Sheet() const { return m_document->Sheet(); }

  // Fills f and mixed for the whole block. A bit set in mixed marks a field whose value differs
  // between the cells, so the value in f should not be used for it. The callers leave f
  // uninitialised and must look at the result first.
  HRESULT Read(WksFormat* f, uint32_t* mixed)
  {
    *mixed = 0;
    if (!GetWksRangeFormat(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol, f, mixed))
      return ReportAutomationError(19085, "cell format");
    return S_OK;
  }

  // Shared getter for the five VARIANT properties, where bit names both the field to return and
  // its flag in the mixed mask. Each result has the VARIANT type that matches the setter's
  // argument, such as I2 for the digits and I4 for the alignment.
  HRESULT GetField(VARIANT* out, uint32_t bit)
  {
    return Run([&]() -> HRESULT {
      WksFormat f;
      uint32_t mixed;
      HRESULT hr = Read(&f, &mixed);
      if (hr < 0)
        return hr;
      // The old content is released before the type is overwritten, or a string or object held
      // there would leak. From here on the result is null until a case fills it, which is also the
      // answer for a mixed field.
      VariantClear(out);
      out->vt = VT_NULL;
      if (mixed & bit)
        return S_OK;
      switch (bit) {
        case WKS_FMT_ALIGNMENT:
          // A stored value outside the range the setter accepts is reported as an internal error
          // rather than passed to the caller.
          if (f.alignment < 0 || f.alignment > 3)
            return WKS_AUTO_INTERNAL();
          *out = VariantI4(f.alignment);
          break;
        case WKS_FMT_BACK_COLOR:
          *out = VariantI4(f.backColor);
          break;
        case WKS_FMT_NUMERIC_TYPE:
          if (f.numericType > 4)
            return WKS_AUTO_INTERNAL();
          *out = VariantI4(f.numericType);
          break;
        case WKS_FMT_DIGITS:
          *out = VariantI2(static_cast<int16_t>(f.digits));
          break;
        // Every bit without a case of its own lands here and reads the thousands flag. A new field
        // needs its own case, or it would return that flag.
        default:
          *out = VariantBool((f.flags & 1) != 0);
          break;
      }
      return S_OK;
    });
  }

  // The date and time bytes always go with the record (0 unless set).
  HRESULT Apply(const WksFormat& f, uint32_t keep)
  {
    // A bit set in keep leaves that field of the cells as it is, and a clear bit takes it from f.
    // The masks used in this class each clear exactly one bit of 0x7F.
    if (!ApplyWksRangeFormat(Sheet(), m_firstRow, m_firstCol, m_lastRow, m_lastCol, f, keep))
      return ReportAutomationError(19086, "cell format");
    return S_OK;
  }

  // Common path of the three date and time setters; a null pointer means that the caller did not
  // give that part. Both parts are checked before anything is written, so a bad time does not
  // leave a new date behind.
  HRESULT SetDateTime(const LONG* date, const LONG* time)
  {
    return Run([&]() -> HRESULT {
      if (date && (*date < 0 || *date > 13))
        return ReportAutomationError(19084, "date format type", 0, 13);
      if (time && (*time < 0 || *time > 6))
        return ReportAutomationError(19084, "time format type", 0, 6);
      WksFormat f{};
      // Choosing a date or time format also turns the cells into numeric type 4, the highest type
      // put_NumericType accepts. The mask 0x7E is therefore the same one that setter uses.
      f.numericType = 4;
      f.dateFormat = date ? static_cast<uint8_t>(*date) : 0;
      f.timeFormat = time ? static_cast<uint8_t>(*time) : 0;
      return Apply(f, 0x7E);
    });
  }

  // Inclusive corners, fixed for the life of the object. The formatting itself is not cached: each
  // property call goes to the sheet again.
  int m_firstRow, m_firstCol, m_lastRow, m_lastCol;
};

const DispatchTable* CellFormatTable()
{
  // Built on the first call and never deleted, so that every cell format object can share the
  // table without owning it. C++ runs the initialiser of a local static once, even with several
  // threads.
  static const DispatchTable* t = [] {
    auto* table = new DispatchTable(WksAutomationTypeLibrary().FindInterface("IWksCellFormat"));
    using F = CWksAutoCellFormat;
    table->Bind<&F::get_Application>("Application", INVOKE_PROPERTYGET);
    table->Bind<&F::get_Parent>("Parent", INVOKE_PROPERTYGET);
    // A readable and writable property is bound twice under one name, and the invoke kind tells
    // the getter from the setter.
    table->Bind<&F::get_Alignment>("Alignment", INVOKE_PROPERTYGET);
    table->Bind<&F::put_Alignment>("Alignment", INVOKE_PROPERTYPUT);
    table->Bind<&F::get_BackColor>("BackColor", INVOKE_PROPERTYGET);
    table->Bind<&F::put_BackColor>("BackColor", INVOKE_PROPERTYPUT);
    table->Bind<&F::get_NumericType>("NumericType", INVOKE_PROPERTYGET);
    table->Bind<&F::put_NumericType>("NumericType", INVOKE_PROPERTYPUT);
    table->Bind<&F::get_Digits>("Digits", INVOKE_PROPERTYGET);
    table->Bind<&F::put_Digits>("Digits", INVOKE_PROPERTYPUT);
    table->Bind<&F::get_Thousands>("Thousands", INVOKE_PROPERTYGET);
    table->Bind<&F::put_Thousands>("Thousands", INVOKE_PROPERTYPUT);
    // Reserved0 to Reserved9 all share one method.
    for (int i = 0; i < 10; ++i)
      table->Bind<&F::Reserved>(("Reserved" + std::to_string(i)).c_str(), INVOKE_FUNC);
    table->Bind<&F::get_DateFmtType>("DateFmtType", INVOKE_PROPERTYGET);
    table->Bind<&F::put_DateFmtType>("DateFmtType", INVOKE_PROPERTYPUT);
    table->Bind<&F::get_TimeFmtType>("TimeFmtType", INVOKE_PROPERTYGET);
    table->Bind<&F::put_TimeFmtType>("TimeFmtType", INVOKE_PROPERTYPUT);
    table->Bind<&F::SetDateTimeFmtType>("SetDateTimeFmtType", INVOKE_FUNC);
    return table;
  }();
  return t;
}

// ---- page setup ----------------------------------------------------------------

constexpr DWORD kOrientationField = DM_ORIENTATION;
constexpr DWORD kPaperField = DM_PAPERSIZE;
// Our device mode carries no paper source: the field is never supported.
constexpr DWORD kSourceField = 0x00000200;

// The settings of one call: the host's copy copied once more, the unit of
// lengths, the device mode locked while the call looks at it.
class PrintSettingsCall {
 public:
  ~PrintSettingsCall()
  {
    // The locks must go before the record is freed, because Unlock needs the handles stored in it.
    Unlock();
    if (m_fetched)
      FreeWksPrintSettings(&m_record);
  }
  // Must succeed before any other method is used. It takes the host's settings, makes a private
  // copy and frees the first one, so the body of a call can change the copy and still abandon it
  // on an error.
  HRESULT Fetch(HWND sheet)
  {
    WksPrintSettings host;
    if (!g_wks.host || !g_wks.host->GetPrintSettings(sheet, &host))
      return ReportAutomationError(19000);
    const bool copied = CopyWksPrintSettings(&m_record, host);
    // Freed before the copy's result is tested, so the host's record is released on both paths.
    FreeWksPrintSettings(&host);
    if (!copied)
      return ReportAutomationError(19001);
    // Set only after a complete copy, so the destructor does not free a record that was never
    // filled.
    m_fetched = true;
    m_inches = WksLengthsInInches(m_record.options);
    return S_OK;
  }
  // The device mode and names, locked until the call ends.
  HRESULT LockDevice()
  {
    // A non-null m_mode means that both blocks are locked, since a partial failure undoes itself
    // below. Repeated calls therefore add no further locks, and one Unlock is enough.
    if (m_mode)
      return S_OK;
    m_mode = m_record.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(m_record.hDevMode)) : nullptr;
    m_names = m_record.hDevNames ? GlobalLock(m_record.hDevNames) : nullptr;
    if (!m_mode || !m_names) {
      // One of the two may have been locked; Unlock releases just that one and leaves both
      // pointers null.
      Unlock();
      return ReportAutomationError(19085, "device info");
    }
    return S_OK;
  }
  // A field the driver fills in for this device.
  bool Supported(DWORD field) const { return m_mode && (m_mode->dmFields & field); }
  HRESULT Store(HWND sheet)
  {
    // The host receives the handles unlocked. m_mode is null after this, so a body must finish
    // with the device mode before Store runs. The record still belongs to this object and is freed
    // by the destructor.
    Unlock();
    if (!g_wks.host || !g_wks.host->SetPrintSettings(sheet, m_record))
      return ReportAutomationError(19086, "PageSetup value");
    return S_OK;
  }
  // Portrait paper, exchanged in landscape.
  void Paper(int* width, int* height)
  {
    *width = 2159;
    *height = 2794;
    // Sizes are in tenths of a millimetre, and the 2159 by 2794 set above (US Letter) stands when
    // there is no device mode to ask. The lock is separate from the one in LockDevice: GlobalLock
    // counts, so the matching unlock below leaves m_mode valid.
    DEVMODEA* mode = m_record.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(m_record.hDevMode)) : nullptr;
    if (!mode)
      return;
    GetWksPaperSize(mode, width, height);
    // The size is swapped for landscape, so Letter becomes 2794 wide and 2159 high and PutMargin
    // can compare against the page as it is printed.
    if ((mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE)
      std::swap(*width, *height);
    GlobalUnlock(m_record.hDevMode);
  }
  // Resets the driver's own scale where it has one. It returns nothing, so a device mode that
  // cannot be locked does not stop the caller from storing the rest of the record.
  void SetScale100()
  {
    if (LockDevice() >= 0 && Supported(WKS_DM_SCALE))
      m_mode->dmScale = 100;
  }

  // The private copy of the settings; it owns its two device handles until the destructor frees
  // them.
  WksPrintSettings m_record;
  DEVMODEA* m_mode = nullptr;
  // True when margins are exchanged with the caller in inches, false for millimetres. The record
  // holds tenths of a millimetre in both cases.
  bool m_inches = false;

 private:
  // Can be called at any time and more than once, because the pointers are cleared and a null
  // pointer is skipped. Both the destructor and Store rely on this.
  void Unlock()
  {
    if (m_mode)
      GlobalUnlock(m_record.hDevMode);
    if (m_names)
      GlobalUnlock(m_record.hDevNames);
    m_mode = nullptr;
    m_names = nullptr;
  }
  void* m_names = nullptr;
  bool m_fetched = false;
};

enum class Margin { Top, Bottom, Left, Right, Header, Footer };

// Holds no settings of its own. Getters run through Get and setters through Put, so each call sees
// the host's current values, and a setter writes back the whole record with one part changed.
class CWksAutoPageSetup final : public CWksAutoDependant {
 public:
  CWksAutoPageSetup(const DispatchTable* table, CWksAutoDocument* doc)
      : CWksAutoDependant(table, "IWksPageSetup", doc)
  {
  }

  HRESULT get_Application(IDispatch** out)
  {
    return Run([&] { return ApplicationOf(out); });
  }
  HRESULT get_Parent(IDispatch** out)
  {
    return Run([&]() -> HRESULT {
      void* d = nullptr;
      if (!g_wks.host || !g_wks.host->GetDocumentDispatch(Sheet(), &d) || !d)
        return ReportAutomationError(19090);
      *out = static_cast<IDispatch*>(d);
      return S_OK;
    });
  }
  // Reads as 1, which is portrait, when the device mode does not carry the orientation field.
  HRESULT get_Orientation(LONG* out) { return GetDeviceField(kOrientationField, &DEVMODEA::dmOrientation, 1, out); }
  HRESULT put_Orientation(LONG value)
  {
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      // 1 and 2 are the Windows values for portrait and landscape, stored unchanged in the device
      // mode.
      if (value != 1 && value != 2)
        return ReportAutomationError(19080, "orientation");
      HRESULT hr = c.LockDevice();
      // A device without this field keeps its device mode as it was, and the call still succeeds.
      if (hr >= 0 && c.Supported(kOrientationField))
        c.m_mode->dmOrientation = static_cast<short>(value);
      return hr;
    });
  }
  // -1 stands for a device without a paper size field.
  HRESULT get_PaperSize(LONG* out) { return GetDeviceField(kPaperField, &DEVMODEA::dmPaperSize, -1, out); }
  HRESULT put_PaperSize(LONG value)
  {
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      HRESULT hr = c.LockDevice();
      if (hr >= 0 && c.Supported(kPaperField))
        c.m_mode->dmPaperSize = static_cast<short>(value);
      return hr;
    });
  }
  HRESULT get_PaperSource(LONG* out)
  {
    // The device information is still locked first, so a missing printer gives the same error as
    // the other device properties instead of -1.
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      HRESULT hr = c.LockDevice();
      if (hr < 0)
        return hr;
      *out = -1;
      return S_OK;
    });
  }
  HRESULT put_PaperSource(LONG)
  {
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      // stored only where the driver keeps a source; ours keeps none
      HRESULT hr = c.LockDevice();
      (void)c.Supported(kSourceField);
      return hr;
    });
  }
  HRESULT get_FitToPagesAcross(LONG* out)
  {
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      *out = c.m_record.pagesAcross;
      return S_OK;
    });
  }
  HRESULT put_FitToPagesAcross(LONG value) { return PutPages(value, true); }
  HRESULT get_FitToPagesDown(LONG* out)
  {
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      *out = c.m_record.pagesDown;
      return S_OK;
    });
  }
  HRESULT put_FitToPagesDown(LONG value) { return PutPages(value, false); }
  HRESULT get_AdjustToPercentage(LONG* out)
  {
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      // 0 means that the print is fitted to a number of pages and has no fixed percentage.
      // put_AdjustToPercentage accepts the same 0 to switch to that mode.
      if (c.m_record.options & WKS_PRINT_FIT) {
        *out = 0;
        return S_OK;
      }
      HRESULT hr = c.LockDevice();
      if (hr < 0)
        return hr;
      *out = (c.m_mode->dmFields & WKS_DM_SCALE) ? c.m_mode->dmScale : c.m_record.scalePercent;
      return S_OK;
    });
  }
  HRESULT put_AdjustToPercentage(LONG value)
  {
    // The scale lives in one place at a time. With a driver that scales, 150 gives dmScale 150 and
    // scalePercent 100; without one, scalePercent becomes 150. Setting both to 150 would leave two
    // enlargements in the settings.
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      if (value == 0) {
        // Fitting takes over, so both scales go back to 100. The page counts already in the record
        // stay as they are.
        c.m_record.options |= WKS_PRINT_FIT;
        c.m_record.scalePercent = 100;
        c.SetScale100();
        return S_OK;
      }
      if (value < 10 || value > 400)
        return ReportAutomationError(19084, "percentage", 10, 400);
      // This changes only the copy. If the device cannot be locked below, the error keeps Put from
      // storing it and the host's fit option is unaffected.
      c.m_record.options &= ~WKS_PRINT_FIT;
      HRESULT hr = c.LockDevice();
      if (hr < 0)
        return hr;
      if (c.Supported(WKS_DM_SCALE)) {
        c.m_mode->dmScale = static_cast<short>(value);
        c.m_record.scalePercent = 100;
      } else {
        c.m_record.scalePercent = value;
      }
      return S_OK;
    });
  }
  HRESULT get_TopMargin(double* out) { return GetMargin(Margin::Top, out); }
  HRESULT put_TopMargin(double v) { return PutMargin(Margin::Top, v); }
  HRESULT get_BottomMargin(double* out) { return GetMargin(Margin::Bottom, out); }
  HRESULT put_BottomMargin(double v) { return PutMargin(Margin::Bottom, v); }
  HRESULT get_LeftMargin(double* out) { return GetMargin(Margin::Left, out); }
  HRESULT put_LeftMargin(double v) { return PutMargin(Margin::Left, v); }
  HRESULT get_RightMargin(double* out) { return GetMargin(Margin::Right, out); }
  HRESULT put_RightMargin(double v) { return PutMargin(Margin::Right, v); }
  HRESULT get_HeaderMargin(double* out) { return GetMargin(Margin::Header, out); }
  HRESULT put_HeaderMargin(double v) { return PutMargin(Margin::Header, v); }
  HRESULT get_FooterMargin(double* out) { return GetMargin(Margin::Footer, out); }
  HRESULT put_FooterMargin(double v) { return PutMargin(Margin::Footer, v); }
  // The false or true given to GetBit and PutBit says whether the option bit has the opposite
  // sense of the property. A getter and its setter must pass the same value.
  HRESULT get_CenterHorizontally(VARIANT_BOOL* out) { return GetBit(WKS_PRINT_CENTRE_H, false, out); }
  HRESULT put_CenterHorizontally(VARIANT_BOOL v) { return PutBit(WKS_PRINT_CENTRE_H, false, v); }
  HRESULT get_CenterVertically(VARIANT_BOOL* out) { return GetBit(WKS_PRINT_CENTRE_V, false, out); }
  HRESULT put_CenterVertically(VARIANT_BOOL v) { return PutBit(WKS_PRINT_CENTRE_V, false, v); }
  HRESULT get_PrintGridlines(VARIANT_BOOL* out) { return GetBit(WKS_PRINT_GRIDLINES, false, out); }
  HRESULT put_PrintGridlines(VARIANT_BOOL v) { return PutBit(WKS_PRINT_GRIDLINES, false, v); }
  HRESULT get_PrintRowAndColumnHeader(VARIANT_BOOL* out) { return GetBit(WKS_PRINT_HEADINGS, false, out); }
  HRESULT put_PrintRowAndColumnHeader(VARIANT_BOOL v) { return PutBit(WKS_PRINT_HEADINGS, false, v); }
  HRESULT get_PrintBlackAndWhite(VARIANT_BOOL* out) { return GetBit(WKS_PRINT_COLOUR, true, out); }
  HRESULT put_PrintBlackAndWhite(VARIANT_BOOL v) { return PutBit(WKS_PRINT_COLOUR, true, v); }
  HRESULT get_PrintAcrossAndThenDown(VARIANT_BOOL* out) { return GetBit(WKS_PRINT_DOWN_THEN_ACROSS, true, out); }
  HRESULT put_PrintAcrossAndThenDown(VARIANT_BOOL v) { return PutBit(WKS_PRINT_DOWN_THEN_ACROSS, true, v); }
  HRESULT get_Header(BSTR* out) { return GetText(true, out); }
  HRESULT put_Header(const BSTR& v) { return PutText(true, v); }
  HRESULT get_Footer(BSTR* out) { return GetText(false, out); }
  HRESULT put_Footer(const BSTR& v) { return PutText(false, v); }
  HRESULT Reserved()
  {
    return Run([] { return static_cast<HRESULT>(120); });
  }

 private:
  ~CWksAutoPageSetup() override = default;
  HWND Sheet() const { return m_document->Sheet(); }

  template <class F>
  HRESULT Get(F&& body)
  {
    return Run([&]() -> HRESULT {
      // Lives only for this call: when the lambda returns, its destructor unlocks the device mode
      // and frees the copy. A body must not hand out pointers into the record.
      PrintSettingsCall c;
      HRESULT hr = c.Fetch(Sheet());
      return hr < 0 ? hr : body(c);
    });
  }
  template <class F>
  HRESULT Put(F&& body)
  {
    return Run([&]() -> HRESULT {
      PrintSettingsCall c;
      HRESULT hr = c.Fetch(Sheet());
      if (hr >= 0)
        hr = body(c);
      // An error from the body skips Store, so a rejected value leaves the host's settings
      // unchanged. Bodies can therefore edit the record before their last check.
      return hr < 0 ? hr : c.Store(Sheet());
    });
  }

  // A value of the printer's settings: the one stored where the driver
  // keeps the field, `none` where it does not.
  HRESULT GetDeviceField(DWORD field, short DEVMODEA::*value, LONG none, LONG* out)
  {
    // The value is picked through a pointer to member, which lets orientation and paper size share
    // this code. The device mode is read only after LockDevice has succeeded, since m_mode is null
    // before that.
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      HRESULT hr = c.LockDevice();
      if (hr < 0)
        return hr;
      *out = (c.m_mode->dmFields & field) ? c.m_mode->*value : none;
      return S_OK;
    });
  }
  HRESULT PutPages(LONG value, bool across)
  {
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      // Only the lower bound needs a test, because the upper one is the largest LONG.
      if (value < 1)
        return ReportAutomationError(19084, "number of pages", 1, 2147483647);
      // Giving either page count turns fitting on and keeps the other count. The scales are set to
      // 100, as in put_AdjustToPercentage with 0.
      c.m_record.options |= WKS_PRINT_FIT;
      (across ? c.m_record.pagesAcross : c.m_record.pagesDown) = value;
      c.m_record.scalePercent = 100;
      c.SetScale100();
      return S_OK;
    });
  }

  // Returns a reference into the record, so GetMargin can read and PutMargin can assign through
  // the same mapping. Footer is handled by the default case.
  static int32_t& Field(WksPrintSettings& r, Margin m)
  {
    switch (m) {
      case Margin::Top:
        return r.topMargin;
      case Margin::Bottom:
        return r.bottomMargin;
      case Margin::Left:
        return r.leftMargin;
      case Margin::Right:
        return r.rightMargin;
      case Margin::Header:
        return r.headerMargin;
      default:
        return r.footerMargin;
    }
  }

  HRESULT GetMargin(Margin m, double* out)
  {
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      // In inches the result is rounded to hundredths: 191 tenths of a millimetre is 75.2
      // hundredths, which gives 0.75. In millimetres 191 is simply 19.1.
      const int32_t v = Field(c.m_record, m);
      *out = c.m_inches ? std::floor(v * 100.0 / 254 + 0.5) / 100 : v / 10.0;
      return S_OK;
    });
  }
  HRESULT PutMargin(Margin m, double value)
  {
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      int width, height;
      c.Paper(&width, &height);
      // Left and right margins are measured against the page width, the other four, header and
      // footer included, against its height.
      const int limit = (m == Margin::Left || m == Margin::Right) ? width : height;
      // Adding 0.5 makes the later cast round to the nearest tenth of a millimetre. 0.75 inch is
      // 190.5, becomes 191.0 and is stored as 191, which GetMargin turns back into 0.75.
      const double tenths = value * (c.m_inches ? 254 : 10) + 0.5;
      // Written as a negated comparison so that NaN is refused too. As tenths already contains the
      // 0.5, the upper test is against limit + 1: on a width of 2159, 215.9 mm gives 2159.5 and
      // passes, while 216 mm gives 2160.5 and fails. Testing first also keeps the cast within
      // int32_t.
      if (!(tenths >= 0) || tenths >= limit + 1.0)
        return ReportAutomationError(19084, "margin", 0, limit);
      Field(c.m_record, m) = static_cast<int32_t>(tenths);
      return S_OK;
    });
  }

  HRESULT GetBit(uint32_t bit, bool reversed, VARIANT_BOOL* out)
  {
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      // Comparing with reversed flips the answer when needed: a set colour bit reads as false for
      // PrintBlackAndWhite.
      const bool set = (c.m_record.options & bit) != 0;
      *out = (set != reversed) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }
  HRESULT PutBit(uint32_t bit, bool reversed, VARIANT_BOOL value)
  {
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      // The mirror of GetBit: setting PrintBlackAndWhite to true compares true with true and so
      // clears the colour bit.
      if ((value != 0) != reversed)
        c.m_record.options |= bit;
      else
        c.m_record.options &= ~bit;
      return S_OK;
    });
  }

  HRESULT GetText(bool header, BSTR* out)
  {
    return Get([&](PrintSettingsCall& c) -> HRESULT {
      // The length is bounded by the size of the header array for both texts, so the footer array
      // must not be smaller. The bound also stops the read at the end of the array if no
      // terminating zero is found.
      const char* t = header ? c.m_record.header : c.m_record.footer;
      *out = std::string(t, strnlen(t, sizeof c.m_record.header));
      return S_OK;
    });
  }
  HRESULT PutText(bool header, const BSTR& value)
  {
    return Put([&](PrintSettingsCall& c) -> HRESULT {
      char* t = header ? c.m_record.header : c.m_record.footer;
      // at most 199 bytes, never a character cut in two
      size_t n = std::min<size_t>(value.size(), sizeof c.m_record.header - 1);
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until the
      // first dropped byte starts one. With a three-byte character at 198 to 200, n goes from 199
      // to 198 and the whole character is left out. A text that fits has n equal to its size and
      // skips the loop.
      while (n > 0 && n < value.size() && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
        --n;
      std::memcpy(t, value.data(), n);
      // n is at most the array size less one, so the terminator always has room. An empty text
      // stores just this zero and so clears the header or footer.
      t[n] = 0;
      return S_OK;
    });
  }
};

const DispatchTable* PageSetupTable()
{
  // Shared and never deleted, like the table for cell formats. A property added to the class can
  // be reached by name only after it is bound here.
  static const DispatchTable* t = [] {
    auto* table = new DispatchTable(WksAutomationTypeLibrary().FindInterface("IWksPageSetup"));
    using P = CWksAutoPageSetup;
    table->Bind<&P::get_Application>("Application", INVOKE_PROPERTYGET);
    table->Bind<&P::get_Parent>("Parent", INVOKE_PROPERTYGET);
    table->Bind<&P::get_Orientation>("Orientation", INVOKE_PROPERTYGET);
    table->Bind<&P::put_Orientation>("Orientation", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_PaperSize>("PaperSize", INVOKE_PROPERTYGET);
    table->Bind<&P::put_PaperSize>("PaperSize", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_PaperSource>("PaperSource", INVOKE_PROPERTYGET);
    table->Bind<&P::put_PaperSource>("PaperSource", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_FitToPagesAcross>("FitToPagesAcross", INVOKE_PROPERTYGET);
    table->Bind<&P::put_FitToPagesAcross>("FitToPagesAcross", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_FitToPagesDown>("FitToPagesDown", INVOKE_PROPERTYGET);
    table->Bind<&P::put_FitToPagesDown>("FitToPagesDown", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_AdjustToPercentage>("AdjustToPercentage", INVOKE_PROPERTYGET);
    table->Bind<&P::put_AdjustToPercentage>("AdjustToPercentage", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_TopMargin>("TopMargin", INVOKE_PROPERTYGET);
    table->Bind<&P::put_TopMargin>("TopMargin", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_BottomMargin>("BottomMargin", INVOKE_PROPERTYGET);
    table->Bind<&P::put_BottomMargin>("BottomMargin", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_LeftMargin>("LeftMargin", INVOKE_PROPERTYGET);
    table->Bind<&P::put_LeftMargin>("LeftMargin", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_RightMargin>("RightMargin", INVOKE_PROPERTYGET);
    table->Bind<&P::put_RightMargin>("RightMargin", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_HeaderMargin>("HeaderMargin", INVOKE_PROPERTYGET);
    table->Bind<&P::put_HeaderMargin>("HeaderMargin", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_FooterMargin>("FooterMargin", INVOKE_PROPERTYGET);
    table->Bind<&P::put_FooterMargin>("FooterMargin", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_CenterHorizontally>("CenterHorizontally", INVOKE_PROPERTYGET);
    table->Bind<&P::put_CenterHorizontally>("CenterHorizontally", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_CenterVertically>("CenterVertically", INVOKE_PROPERTYGET);
    table->Bind<&P::put_CenterVertically>("CenterVertically", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_PrintGridlines>("PrintGridlines", INVOKE_PROPERTYGET);
    table->Bind<&P::put_PrintGridlines>("PrintGridlines", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_PrintRowAndColumnHeader>("PrintRowAndColumnHeader", INVOKE_PROPERTYGET);
    table->Bind<&P::put_PrintRowAndColumnHeader>("PrintRowAndColumnHeader", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_PrintBlackAndWhite>("PrintBlackAndWhite", INVOKE_PROPERTYGET);
    table->Bind<&P::put_PrintBlackAndWhite>("PrintBlackAndWhite", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_PrintAcrossAndThenDown>("PrintAcrossAndThenDown", INVOKE_PROPERTYGET);
    table->Bind<&P::put_PrintAcrossAndThenDown>("PrintAcrossAndThenDown", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_Header>("Header", INVOKE_PROPERTYGET);
    table->Bind<&P::put_Header>("Header", INVOKE_PROPERTYPUT);
    table->Bind<&P::get_Footer>("Footer", INVOKE_PROPERTYGET);
    table->Bind<&P::put_Footer>("Footer", INVOKE_PROPERTYPUT);
    for (int i = 0; i < 10; ++i)
      table->Bind<&P::Reserved>(("Reserved" + std::to_string(i)).c_str(), INVOKE_FUNC);
    return table;
  }();
  return t;
}

}  // namespace

// Accepts corners in either order, and -1 as a last row or column meaning up to the end of the
// sheet. Returns null without an owner or when attaching fails; otherwise the caller receives the
// new object.
IDispatch* CreateWksCellFormatObject(CWksAutoDocument* owner, int firstRow, int firstCol, int lastRow, int lastCol)
{
  if (!owner)
    return nullptr;
  // -1 is left out of the swap because it is a marker, not a position. Rows 5 to 2 become 2 to 5,
  // but 3 to -1 must stay in place so that the step below can make it 3 to maxRow; swapped, it
  // would start at -1.
  if (firstRow > lastRow && lastRow != -1)
    std::swap(firstRow, lastRow);
  if (firstCol > lastCol && lastCol != -1)
    std::swap(firstCol, lastCol);
  if (lastRow == -1)
    lastRow = g_wks.maxRow;
  if (lastCol == -1)
    lastCol = g_wks.maxCol;
  auto* f = new CWksAutoCellFormat(CellFormatTable(), owner, firstRow, firstCol, lastRow, lastCol);
  if (!f->Attach()) {
    // The destructor is private, so an object that could not be attached is given up through
    // Release.
    f->Release();
    return nullptr;
  }
  return f;
}

// Takes only the owner, since the settings belong to the document and not to a block of cells.
// Nothing is fetched from the host here; that waits for the first property call.
IDispatch* CreateWksPageSetupObject(CWksAutoDocument* owner)
{
  if (!owner)
    return nullptr;
  auto* p = new CWksAutoPageSetup(PageSetupTable(), owner);
  if (!p->Attach()) {
    p->Release();
    return nullptr;
  }
  return p;
}
