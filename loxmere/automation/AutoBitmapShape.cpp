// The bitmap object: the size and depth of a placed image and the image
// operations of the image commands without their dialogs: cropping to
// outlines, median and spatial filters, sharpening, brightness, contrast,
// saturation, reduction to 8 bits, and the colours drawn transparent.
// Failures of the image operations answer S_FALSE without a message.
#include <cstdlib>
#include <vector>

#include "automation/AutoShapeKinds.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/BoundaryBitmap.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"

namespace automation {

namespace {

// Lets automation clients read a placed bitmap's size and depth and change its image. Calls arrive
// through the shared dispatch table, and the image operations except cropping go through Run,
// which applies a small lambda to the image inside the display object and reports the change
// through OnChildChanged. Cropping works on the layer and the selection instead, so it invalidates
// and marks the document itself. Objects are made by MakeBitmapObject for display objects of the
// bitmap kind.
class CAutoBitmap final : public CAutoKindShape {
public:
  static const DispatchTable& Table()
  {
    return TableOf<CAutoBitmap>("IBitmap", [](DispatchTable& t) {
      t.Bind<&CAutoBitmap::CropImage>("CropImage", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::ApplyMedianFilter>("ApplyMedianFilter", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::ApplySpatialFilter>("ApplySpatialFilter", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::Sharpen>("Sharpen", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::AdjustBrightness>("AdjustBrightness", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::AdjustContrast>("AdjustContrast", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::AdjustSaturation>("AdjustSaturation", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::ConvertImageTo8BitColorDepth>("ConvertImageTo8BitColorDepth", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::SelectTransparentColors>("SelectTransparentColors", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::SelectTransparentColors2>("SelectTransparentColors2", INVOKE_FUNC);
      t.Bind<&CAutoBitmap::get_BitsPerPixel>("BitsPerPixel", INVOKE_PROPERTYGET);
      t.Bind<&CAutoBitmap::get_WidthInPixel>("WidthInPixel", INVOKE_PROPERTYGET);
      t.Bind<&CAutoBitmap::get_HeightInPixel>("HeightInPixel", INVOKE_PROPERTYGET);
    });
  }
  explicit CAutoBitmap(DL_Bitmap* bitmap) : CAutoKindShape(&Table(), bitmap) {}

  // The arguments are ignored, so the calls in this class pass null and zeros; without a document
  // nothing happens.
  void OnChildChanged(const void*, DWORD, int, BYTE) override
  {
    if (CPlotDoc* doc = Document()) {
      CurrentDocScope scope(doc, nullptr);
      Edited(doc);
    }
  }

  HRESULT CropImage(VARIANT_BOOL deleteOutlines)
  {
    CPlotDoc* doc = Document();
    CDisplayList* list = m_object ? m_object->m_pList : nullptr;
    // The owner kind is tested first because the static_cast checks nothing at run time. A bitmap
    // whose list belongs to something other than a layer ends in S_FALSE.
    PlotLayer* layer = list && list->GetOwnerKind() == DLO_LAYER ? static_cast<PlotLayer*>(list->GetOwner()) : nullptr;
    if (!doc || !layer || !Bitmap())
      return S_FALSE;
    CurrentDocScope scope(doc, nullptr);
    // The crop call gets the layer and not this bitmap, so the selection is made before it;
    // nothing here undoes the selection afterwards.
    if (!m_object->IsSelected())
      m_object->Select(0, true, true);
    // Copied before the crop, so the area invalidated is the one the bitmap covered beforehand,
    // even if the crop changes m_bounds.
    const RECT before = m_object->m_bounds;
    if (!CropBitmapToOutlines(layer, deleteOutlines == VARIANT_TRUE))
      return S_FALSE;
    doc->InvalidateViews(&before);
    MarkModified(doc);
    return S_OK;
  }
  HRESULT ApplyMedianFilter(LONG n)
  {
    return Run([n](CBitmapImage& image) { return image.MedianFilter(int(n)); });
  }
  // Filters 2..17 as asked; any other number is filter 1.
  HRESULT ApplySpatialFilter(LONG type)
  {
    // So 0, 1, 18 and negative numbers all run filter 1 and none is refused.
    const int filter = type >= 2 && type <= 17 ? int(type) : 1;
    return Run([filter](CBitmapImage& image) { return image.SpatialFilter(filter); });
  }
  HRESULT Sharpen(LONG range)
  {
    // The argument is a percentage: 25 becomes 0.25. Dividing by 100.0 keeps the fraction that an
    // integer division would drop; brightness, contrast and saturation do the same.
    return Run([range](CBitmapImage& image) { return image.Sharpen(range / 100.0); });
  }
  HRESULT AdjustBrightness(LONG range)
  {
    return Run([range](CBitmapImage& image) { return image.ChangeBrightness(range / 100.0); });
  }
  HRESULT AdjustContrast(LONG range)
  {
    return Run([range](CBitmapImage& image) { return image.ChangeContrast(range / 100.0); });
  }
  HRESULT AdjustSaturation(LONG range)
  {
    return Run([range](CBitmapImage& image) { return image.ChangeSaturation(range / 100.0); });
  }
  HRESULT ConvertImageTo8BitColorDepth(VARIANT_BOOL gray)
  {
    return Run([gray](CBitmapImage& image) {
      if (gray == VARIANT_TRUE)
        return image.GrayScale();
      // The lock is needed only to read the depth and is given back before any conversion starts.
      // A null header counts as not 8 bits.
      const BITMAPINFO* header = image.LockImage();
      const bool eight = header && header->bmiHeader.biBitCount == 8;
      image.UnlockImage();
      // An image already at 8 bits answers 1 without being converted, which Run takes as success,
      // so the document is still reported as changed.
      return eight ? 1 : image.ConvertColorDepth(8, nullptr, 236, 1);
    });
  }
  HRESULT SelectTransparentColors2(VARIANT* colors)
  {
    // A null pointer becomes an empty VARIANT, so the reference passed on has an object behind it.
    return SelectTransparentColors(colors ? *colors : VARIANT{});
  }
  // Replaces the whole list. When ArrayArgument yields no array, the list becomes null with count
  // 0; an array without a single colour raises 5192 instead. The throw comes before the old list
  // is freed, so the bitmap then keeps its colours.
  HRESULT SelectTransparentColors(const VARIANT& colors)
  {
    CPlotDoc* doc = Document();
    DL_Bitmap* bitmap = Bitmap();
    if (!doc || !bitmap)
      return S_FALSE;
    CurrentDocScope scope(doc, nullptr);
    SAFEARRAY* array = ArrayArgument(colors);
    std::vector<int32_t> read;
    if (array) {
      SafeArrayToLongs(array, &read);
      if (read.empty()) {
        SET_ERRLOC();
        ThrowError(5192);
      }
    }
    COLORREF* list = nullptr;
    if (!read.empty()) {
      // Allocated with malloc because the bitmap's list is released with std::free below; new[]
      // would not match.
      list = static_cast<COLORREF*>(std::malloc(sizeof(COLORREF) * read.size()));
      for (size_t i = 0; i < read.size(); ++i)
        list[i] = COLORREF(read[i]);
    }
    std::free(bitmap->m_pTransparentColors);
    bitmap->m_pTransparentColors = list;
    bitmap->m_nTransparentColors = int(read.size());
    OnChildChanged(nullptr, 0, 0, 0);
    return S_OK;
  }
  HRESULT get_BitsPerPixel(LONG* out) { return Info(out, &VKBITMAPINFO::bitsPerPixel); }
  HRESULT get_WidthInPixel(LONG* out) { return Info(out, &VKBITMAPINFO::width); }
  HRESULT get_HeightInPixel(LONG* out) { return Info(out, &VKBITMAPINFO::height); }

private:
  DL_Bitmap* Bitmap() const
  {
    // The kind test guards the static_cast, and callers take null as the sign to answer S_FALSE.
    return m_object && m_object->m_kind == DOK_BITMAP ? static_cast<DL_Bitmap*>(m_object) : nullptr;
  }
  // The operation must return 1 for success. AdjustBrightness(50) calls ChangeBrightness(0.5), and
  // only a result of 1 leads on to OnChildChanged and S_OK.
  template <class Operation>
  HRESULT Run(Operation operation)
  {
    CPlotDoc* doc = Document();
    DL_Bitmap* bitmap = Bitmap();
    if (!doc || !bitmap)
      return S_FALSE;
    CurrentDocScope scope(doc, nullptr);
    if (operation(bitmap->m_image) != 1)
      return S_FALSE;
    OnChildChanged(nullptr, 0, 0, 0);
    return S_OK;
  }
  // The member pointer selects which field of the bitmap information is copied out, so the three
  // size and depth properties share this one query.
  HRESULT Info(LONG* out, int VKBITMAPINFO::*field)
  {
    DL_Bitmap* bitmap = Bitmap();
    if (!bitmap)
      return S_FALSE;
    VKBITMAPINFO info{};
    if (bitmap->m_image.GetBitmapInfo(&info) == 1)
      *out = info.*field;
    return S_OK;
  }
};

} // namespace

IShapeWrapper* MakeBitmapObject(DisplayObject* object)
{
  // A null object, another kind or a failed cast gives null, which tells the shape factory to fall
  // back on the plain shape object.
  auto* bitmap = object && object->m_kind == DOK_BITMAP ? dynamic_cast<DL_Bitmap*>(object) : nullptr;
  return bitmap ? KindWrapperOf(new CAutoBitmap(bitmap)) : nullptr;
}

} // namespace automation
