// The objects of the symbol, prism, pin, flow, gradient, territory, vector
// and cartogram maps, chosen by the record's type code.
#pragma once

namespace mapautomation {

class CAutoMapBase;

// The object of a record of type typeId, or null for a kind made elsewhere.
CAutoMapBase* NewMapKindObject(int typeId);

CAutoMapBase* NewSymbolMapObject();
CAutoMapBase* NewCartogramMapObject();
CAutoMapBase* NewFlowMapObject();
CAutoMapBase* NewPinMapObject();
CAutoMapBase* NewPrismMapObject();
CAutoMapBase* NewGradientMapObject();
CAutoMapBase* NewVectorMapObject();
CAutoMapBase* NewTerritoryMapObject();

} // namespace mapautomation
