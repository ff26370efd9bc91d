#include "mapsheets/MapSheets.h"

#include "data/Import.h"
#include "linkcommands/LinkCommands.h"
#include "maps/LineGraphMap.h"
#include "maps/PinCreation.h"
#include "maps/PinMapSheet.h"
#include "maps/SymbolMapSheet.h"
#include "maps/VectorMap.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "mapsheets/SymbolDataPage.h"
#include "mapsheets/VectorMapSheet.h"

namespace {

// Pins in a document without a placed map: the transform fitted to them.
bool FitPinPage(const GRECT& mapRect, bool latLon)
{
  return ComputeMapToPageTransform(&mapRect, nullptr, nullptr, nullptr, latLon, true);
}

// The pin map's location file: the "Open Location File" road of the
// layer, its columns asked for a new file.
bool ChoosePinLocationFile(PlotLayer*, CWnd* parent, char* path, char* sheetName)
{
  return OpenLocationFile(parent, path, sheetName);
}

}  // namespace

void InstallMapSheets()
{
  SetPinLocationFileChooser(ChoosePinLocationFile);
  SetLineGraphMapSheet(RunLineGraphMapSheet);
  SetPinPageFit(FitPinPage);
  SetVectorMapDialogRunner(RunVectorMapSheet);
  SymbolDataPageHooks symbol;
  symbol.make = MakeSymbolDataPage;
  symbol.load = LoadSymbolDataPage;
  symbol.take = TakeSymbolDataPage;
  symbol.destroy = DestroySymbolDataPage;
  SetSymbolDataPageHooks(symbol);
}
