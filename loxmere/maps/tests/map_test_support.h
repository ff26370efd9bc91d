// Test support of the map types: the values of a layer's objects held by
// the test, given to the map types through the value-source factory.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"

namespace maptest {

// The values by object; a test points it at its own map.
inline std::map<DisplayObject*, double>*& Values()
{
  static std::map<DisplayObject*, double>* values = nullptr;
  return values;
}
// The one column holding numbers (-1: every column).
inline int& NumericColumn()
{
  static int column = -1;
  return column;
}

// Column letters "A".."Z"; the caption names the column's heading "Values".
class ObjectValues : public MapValueSource {
 public:
  ObjectValues(PlotLayer* layer, int column) : m_layer(layer), m_column(column) {}
  bool HasData() const override { return true; }
  CDisplayList* GetObjects() const override { return m_layer->GetDisplayList(); }
  bool GetObjectValue(DisplayObject* object, double* value) override
  {
    if (!Values() || (NumericColumn() >= 0 && m_column != NumericColumn()))
      return false;
    auto it = Values()->find(object);
    if (it == Values()->end())
      return false;
    *value = it->second;
    return true;
  }
  int GetRowCount() override { return 0; }
  bool GetRowValue(int, double*) override { return false; }
  std::string GetColumnLetters() const override { return std::string(1, static_cast<char>('A' + m_column % 26)); }
  std::string GetColumnCaption() const override { return "Column " + GetColumnLetters() + ": Values"; }

 private:
  PlotLayer* m_layer;
  int m_column;
};

inline std::unique_ptr<MapValueSource> MakeObjectValues(PlotLayer* layer, int, int column)
{
  return std::make_unique<ObjectValues>(layer, column);
}

// Installs the values for the length of a test.
class ValuesScope {
 public:
  ValuesScope(std::map<DisplayObject*, double>* values, int numericColumn = -1)
  {
    Values() = values;
    NumericColumn() = numericColumn;
    m_old = SetLayerValueSourceFactory(MakeObjectValues);
    m_oldCheck = SetLinkedDataCheck(nullptr);  // the dialogs ask these values too
  }
  ~ValuesScope()
  {
    SetLinkedDataCheck(m_oldCheck);
    SetLayerValueSourceFactory(m_old);
    Values() = nullptr;
    NumericColumn() = -1;
  }
  ValuesScope(const ValuesScope&) = delete;
  ValuesScope& operator=(const ValuesScope&) = delete;

 private:
  LayerValueSourceFactory m_old = nullptr;
  LinkedDataCheck m_oldCheck = nullptr;
};

}  // namespace maptest
