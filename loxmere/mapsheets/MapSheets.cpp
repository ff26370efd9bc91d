#include "mapsheets/MapSheets.h"

#include "data/Import.h"
#include "maps/LineGraphMap.h"
#include "maps/PinCreation.h"
#include "maps/PrismMapSheet.h"
#include "maps/SymbolMapSheet.h"
#include "maps/VectorMap.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "mapsheets/PrismDataPage.h"
#include "mapsheets/SymbolDataPage.h"
#include "mapsheets/VectorMapSheet.h"

namespace {

// Pins in a document without a placed map: the transform fitted to them.
bool FitPinPage(const GRECT& mapRect, bool latLon)
{
  return ComputeMapToPageTransform(&mapRect, nullptr, nullptr, nullptr, latLon, true);
}

}  // namespace

void InstallMapSheets()
{
  SetLineGraphMapSheet(RunLineGraphMapSheet);
  SetPinPageFit(FitPinPage);
  SetVectorMapDialogRunner(RunVectorMapSheet);
  SymbolDataPageHooks symbol;
  symbol.make = MakeSymbolDataPage;
  symbol.load = LoadSymbolDataPage;
  symbol.take = TakeSymbolDataPage;
  symbol.destroy = DestroySymbolDataPage;
  SetSymbolDataPageHooks(symbol);
  PrismDataPageHooks prism;
  prism.make = MakePrismDataPage;
  prism.load = LoadPrismDataPage;
  prism.take = TakePrismDataPage;
  prism.destroy = DestroyPrismDataPage;
  SetPrismDataPageHooks(prism);
}
