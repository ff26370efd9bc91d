/*
 * Turns a record's type code into a new, still unattached map object by calling the maker of that
 * kind. A code without a case gives null, on which MakeMapObject falls back to the plain CAutoMap.
 */
#include "automation/maps/MapKinds.h"

#include "thematic/MapTypeData.h"

namespace mapautomation {

CAutoMapBase* NewMapKindObject(int typeId)
{
  switch (typeId) {
  case MAPTYPE_SYMBOL:
    return NewSymbolMapObject();
  case MAPTYPE_PRISM:
    return NewPrismMapObject();
  case MAPTYPE_PIN:
    return NewPinMapObject();
  case MAPTYPE_FLOW:
    return NewFlowMapObject();
  case MAPTYPE_CARTOGRAM:
    return NewCartogramMapObject();
  case MAPTYPE_GRADIENT:
    return NewGradientMapObject();
  case MAPTYPE_VECTOR:
    return NewVectorMapObject();
  case MAPTYPE_TERRITORY:
    return NewTerritoryMapObject();
  default:
    return nullptr;
  }
}

} // namespace mapautomation
