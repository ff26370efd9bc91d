// The map object of a layer, as a script's GetMap gives it, and that map's
// colour spectrum's object (its ColorSpectrum).
#pragma once

#include <gtest/gtest.h>

#include "automation/AutoBase.h"
#include "automation/AutoObjects.h"
#include "document/PlotLayer.h"

inline ComPtr<IDispatch> LayerMapSpectrum(PlotLayer* layer, ComPtr<IDispatch>& map)
{
  ComPtr<IDispatch> layerObject = ComPtr<IDispatch>::Attach(automation::LayerObject(layer));
  VARIANT r;
  EXCEPINFO ei{};
  EXPECT_EQ(DispatchCall(layerObject.get(), "GetMap", DISPATCH_METHOD, {}, &r, &ei), S_OK);
  map = ComPtr<IDispatch>(r.pdispVal);
  VariantClear(&r);
  EXPECT_EQ(DispatchCall(map.get(), "ColorSpectrum", DISPATCH_PROPERTYGET, {}, &r, &ei), S_OK);
  ComPtr<IDispatch> spectrum(r.pdispVal);
  VariantClear(&r);
  return spectrum;
}
