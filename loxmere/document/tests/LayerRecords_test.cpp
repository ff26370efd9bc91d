// The layer list and layer records: identifiers resolved on reading, the
// invariants a loaded list keeps, thematic layers after loading, rescaling
// of the extent, and the data file digest.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <string>

#include "afx/Archive.h"
#include "afx/File.h"
#include "base/MD5.h"
#include "document/LayerRecords.h"
#include "document/LoadContext.h"
#include "testsupport/ArchiveBytes.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Legend.h"
#include "objects/tests/objects_test_support.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"

namespace {

using lxtest::DocFixture;

using FileBytes = lxtest::Bytes;
using lxtest::LoadBytes;
using lxtest::Put16;
using lxtest::Put32;
using lxtest::Put8;
using lxtest::PutDouble;
using lxtest::PutFloat;
using lxtest::StoreBytes;

class LayerRecordsTest : public DocFixture {
 protected:
  void TearDown() override
  {
    GetLayerRecordHooks() = LayerRecordHooks();
    DocFixture::TearDown();
  }

  // The layer list record of the document, written as the document file does.
  FileBytes WriteList(CPlotDoc& d)
  {
    CurrentDocScope current(&d, nullptr);
    CDocArchiveContext ctx("/maps/a.vkm");
    CDocArchiveBinding binding(&d, &ctx);
    return StoreBytes([&](CArchive& ar) { SerializeLayerList(ar, d.m_layers); });
  }
  // Reads a layer list record into a new document of the version and factor.
  std::unique_ptr<CPlotDoc> ReadList(const FileBytes& bytes, int version = 704, double factor = 1.0,
                                     PendingInsetRefs* insets = nullptr)
  {
    auto d = std::make_unique<CPlotDoc>();
    CurrentDocScope current(d.get(), nullptr);
    CDocArchiveContext ctx("/maps/b.vkm");
    ctx.fileVersion = version;
    ctx.factor = factor;
    CDocArchiveBinding binding(d.get(), &ctx);
    d->m_layers.DeleteAllLayers();
    SetPendingInsetRefs(insets);
    size_t left = LoadBytes(bytes, [&](CArchive& ar) { SerializeLayerList(ar, d->m_layers); });
    SetPendingInsetRefs(nullptr);
    EXPECT_EQ(left, 0u);
    return d;
  }
  // The DWORD at a byte offset.
  static void PatchDword(FileBytes& b, size_t at, DWORD v)
  {
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }
  PlotLayer* AddNamed(const char* name)
  {
    PlotLayer* layer = Layers().AddLayer(name, false);
    return layer;
  }
};

TEST_F(LayerRecordsTest, EmptyListReadsAsOneNewActiveLayer)
{
  // Guard, document, active 0, graticule 0, count 0, guard.
  FileBytes b;
  Put16(b, 0xABCD);
  Put32(b, 1);
  Put32(b, 0);
  Put32(b, 0);
  Put16(b, 0);
  Put16(b, 0xABCE);
  std::unique_ptr<CPlotDoc> d = ReadList(b);
  ASSERT_EQ(d->m_layers.GetCount(), 1);
  EXPECT_EQ(d->m_layers.GetActiveLayer(), d->m_layers.GetFirstLayer());
  EXPECT_EQ(d->m_layers.GetGraticuleLayer(), nullptr);
}

TEST_F(LayerRecordsTest, WrittenListFrameAndIdentifiers)
{
  PlotLayer* second = AddNamed("Rivers");
  Layers().SetActiveLayer(second);
  FileBytes b = WriteList(*doc);
  ASSERT_GT(b.size(), 20u);
  EXPECT_EQ(b[0] | b[1] << 8, 0xABCD);
  EXPECT_EQ(b[b.size() - 2] | b[b.size() - 1] << 8, 0xABCE);
  DWORD docId = b[2] | b[3] << 8;
  DWORD activeId = b[6] | b[7] << 8;
  DWORD graticuleId = b[10] | b[11] << 8;
  EXPECT_NE(docId, 0u);
  EXPECT_NE(activeId, 0u);
  EXPECT_NE(activeId, docId);
  EXPECT_EQ(graticuleId, 0u);
  EXPECT_EQ(b[14] | b[15] << 8, 2);  // count
  // The active layer's identifier is the one written after the second layer.
  DWORD lastId = b[b.size() - 6] | b[b.size() - 5] << 8 | b[b.size() - 4] << 16 |
                 static_cast<DWORD>(b[b.size() - 3]) << 24;
  EXPECT_EQ(lastId, activeId);
}

struct ActiveCase {
  const char* name;
  DWORD storedActive;  // 0xFFFFFFFF: keep the written value
  int expectedIndex;   // index of the active layer read
};

class ActiveLayerTest : public LayerRecordsTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ActiveLayerTest, ResolvedOrTheLastLayer)
{
  const ActiveCase& c = GetParam();
  Layers().GetFirstLayer()->SetName("One");
  AddNamed("Two");
  AddNamed("Three");
  Layers().SetActiveLayer(Layers().GetFirstLayer());
  FileBytes b = WriteList(*doc);
  if (c.storedActive != 0xFFFFFFFF)
    PatchDword(b, 6, c.storedActive);
  std::unique_ptr<CPlotDoc> d = ReadList(b);
  ASSERT_EQ(d->m_layers.GetCount(), 3);
  PlotLayer* active = d->m_layers.GetActiveLayer();
  ASSERT_NE(active, nullptr);
  int index = 0;
  for (POSITION pos = d->m_layers.GetHeadPosition(); pos; ++index)
    if (d->m_layers.GetNextLayer(pos) == active)
      break;
  EXPECT_EQ(index, c.expectedIndex);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActiveLayerTest,
                         ::testing::Values(ActiveCase{"AsWritten", 0xFFFFFFFF, 0},
                                           ActiveCase{"NoMatch", 9999, 2},
                                           ActiveCase{"Zero", 0, 2}),
                         [](const ::testing::TestParamInfo<ActiveCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LayerRecordsTest, GraticuleLegendAndInsetReferencesBecomeTheLayersRead)
{
  PlotLayer* first = Layers().GetFirstLayer();
  PlotLayer* second = AddNamed("Rivers");
  PlotLayer* third = AddNamed("Lakes");
  Layers().SetGraticuleLayerRef(second);
  third->m_legendLayers = {first, second};
  FileBytes b = WriteList(*doc);

  // The identifiers the file gives the layers, in list order: the DWORD
  // written after each layer. The second layer's is the graticule's.
  DWORD graticuleId = b[10] | b[11] << 8 | b[12] << 16 | static_cast<DWORD>(b[13]) << 24;
  ASSERT_NE(graticuleId, 0u);

  InsetRecord inset;
  inset.layers = {nullptr, nullptr, nullptr};
  PendingInsetRefs refs;
  refs.ids.push_back({graticuleId, 4242, graticuleId});
  std::unique_ptr<CPlotDoc> d;
  {
    // The insets belong to the document being read.
    d = std::make_unique<CPlotDoc>();
    d->m_insets.insets.push_back(inset);
    CurrentDocScope current(d.get(), nullptr);
    CDocArchiveContext ctx("/maps/b.vkm");
    CDocArchiveBinding binding(d.get(), &ctx);
    d->m_layers.DeleteAllLayers();
    SetPendingInsetRefs(&refs);
    LoadBytes(b, [&](CArchive& ar) { SerializeLayerList(ar, d->m_layers); });
    SetPendingInsetRefs(nullptr);
  }
  ASSERT_EQ(d->m_layers.GetCount(), 3);
  PlotLayer* r1 = d->m_layers.GetFirstLayer();
  PlotLayer* r2 = d->m_layers.NextLayer(r1);
  PlotLayer* r3 = d->m_layers.NextLayer(r2);
  EXPECT_EQ(d->m_layers.GetGraticuleLayer(), r2);
  ASSERT_EQ(r3->m_legendLayers.size(), 2u);
  EXPECT_EQ(r3->m_legendLayers[0], r1);
  EXPECT_EQ(r3->m_legendLayers[1], r2);
  // Each reference changes once; what matched nothing stays empty and goes
  // with the inset synchronisation.
  const std::vector<PlotLayer*>& refsRead = d->m_insets.insets[0].layers;
  EXPECT_EQ(refsRead[0], r2);
  EXPECT_EQ(refsRead[1], nullptr);
  EXPECT_EQ(refsRead[2], r2);
  d->m_insets.SyncLayers(&d->m_layers);
  EXPECT_EQ(d->m_insets.insets[0].layers.size(), 2u);
}

// A layer list of version 450 with one layer whose display list holds a
// legend, made by hand: the list frame, the layer record of that version
// (no thematic record, no posted data, no legend settings of its own), the
// layer's identifier. The archive map holds the list, the layer's class and
// the layer before the legend's list.
FileBytes OldLayerListWithLegend(unsigned mapType, unsigned legendFlags)
{
  lxtest::RecordBytes e;
  e.u16(0xABCD).u32(1).u32(77).u32(0);  // guard; document, active layer, graticule layer
  e.u16(1);                             // one layer
  e.newClass("PlotLayer");
  e.u32(1).u16(mapType).str("States").u16(1);  // owner, map type, name, flags
  e.i32(0).i32(0).i32(0).i32(0);               // extent
  e.f64(0).f64(0);                             // value range
  e.u32(0);                                    // no thematic record
  e.u32(0);                                    // no posted data
  e.u16(0).i32(0).i32(0).i32(0).i32(0);        // no data columns, ID column, link words
  e.u16(0).u16(0);                             // data path, sheet name
  const lxtest::RecordBytes list = lxtest::LegendFile(450, legendFlags, mapType, {"Legend of", "States", "Pie"}, 3);
  e.b.insert(e.b.end(), list.b.begin(), list.b.end());
  e.u32(77);  // the layer's identifier
  e.u16(0xABCE);
  return e.b;
}

TEST_F(LayerRecordsTest, ALegendBefore500GivesItsLayerTheSettingsAndCoversItsOwnLayer)
{
  GetLayerRecordHooks() = LayerRecordHooks();
  struct Case {
    unsigned mapType;
    unsigned flags;
    unsigned wantFlags;
    const char* wantTitle;
  };
  // The two-line title is merged (0x0030; 0x0020 alone sets the title bit),
  // 0x0100 is set, and 0x0020 is cleared for pie, bar and symbol maps and
  // set for the others (the classed kinds before 700 also get 0x2000).
  const Case cases[] = {
      {MAP_PIE, 0x0031, 0x0110, "Legend of\r\nStates"},
      {MAP_SYMBOL, 0x0024, 0x2114, "Legend of"},
      {MAP_HATCH, 0x0031, 0x2130, "Legend of\r\nStates"},
      {MAP_HATCH, 0x0004, 0x2124, ""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CPlotDoc> d = ReadList(OldLayerListWithLegend(c.mapType, c.flags), 450);
    ASSERT_EQ(d->m_layers.GetCount(), 1) << c.mapType;
    PlotLayer* layer = d->m_layers.GetFirstLayer();
    auto* legend = dynamic_cast<DL_Legend*>(layer->m_pLegend);
    ASSERT_NE(legend, nullptr) << c.mapType;
    EXPECT_EQ(legend->m_legendFlags, c.wantFlags) << c.mapType << " " << c.flags;
    const LegendProps& props = layer->m_legendProps;
    EXPECT_EQ(props.options, c.wantFlags) << c.mapType << " " << c.flags;
    EXPECT_STREQ(props.title.c_str(), c.wantTitle) << c.flags;
    EXPECT_EQ(props.sampleCount, 4);
    EXPECT_EQ(props.columnCount, 1);
    EXPECT_EQ(props.numberFormat.digits, 2);
    EXPECT_EQ(props.frameLine.color, 0x000000FFu);
    EXPECT_EQ(layer->m_legendLayers, (std::vector<PlotLayer*>{layer}));
  }
}

TEST_F(LayerRecordsTest, LegendLayerOfNoLayerIsDropped)
{
  PlotLayer* first = Layers().GetFirstLayer();
  PlotLayer* gone = new PlotLayer;  // not in the list: its identifier matches no layer read
  first->m_legendLayers = {gone, first};
  FileBytes b = WriteList(*doc);
  first->m_legendLayers.clear();
  delete gone;
  std::unique_ptr<CPlotDoc> d = ReadList(b);
  PlotLayer* r = d->m_layers.GetFirstLayer();
  ASSERT_EQ(r->m_legendLayers.size(), 1u);
  EXPECT_EQ(r->m_legendLayers[0], r);
}

TEST_F(LayerRecordsTest, ThematicLayerWithoutWorksheetKeepsItsMapOnSave)
{
  PlotLayer* layer = Layers().GetFirstLayer();
  layer->m_mapType = MAP_HATCH;
  layer->m_pMapTypeData = CreateMapTypeData(MAPTYPE_HATCH, 4);
  layer->m_flags |= PLF_OBJECT_VALUES;  // the map takes the objects' own values
  *layer->PostSettingsSlot() = CreatePostSettings(1);
  FileBytes b = WriteList(*doc);
  // In memory the layer is as it was.
  EXPECT_EQ(layer->m_mapType, MAP_HATCH);
  EXPECT_NE(layer->m_pMapTypeData, nullptr);
  EXPECT_NE(*layer->PostSettingsSlot(), nullptr);
  std::unique_ptr<CPlotDoc> d = ReadList(b);
  PlotLayer* r = d->m_layers.GetFirstLayer();
  EXPECT_EQ(r->m_mapType, MAP_HATCH);
  ASSERT_NE(r->m_pMapTypeData, nullptr);
  EXPECT_EQ(r->m_pMapTypeData->typeId, MAPTYPE_HATCH);
  EXPECT_NE(*r->PostSettingsSlot(), nullptr);
}

TEST_F(LayerRecordsTest, FailedRebuildKeepsTheObjectsAsABaseMap)
{
  PlotLayer* layer = Layers().GetFirstLayer();
  layer->m_mapType = MAP_PIE;
  layer->m_pMapTypeData = CreateMapTypeData(MAPTYPE_PIE, 2);
  *layer->PostSettingsSlot() = CreatePostSettings(1);
  AddSquare(layer->GetDisplayList(), 0, 0, 100);
  PlotLayer* ok = AddNamed("Fine");
  ok->m_mapType = MAP_DENSITY;
  ok->m_pMapTypeData = CreateMapTypeData(MAPTYPE_DENSITY);
  FileBytes b = WriteList(*doc);

  static std::vector<std::string> seen;
  seen.clear();
  GetLayerRecordHooks().rebuildMap = [](PlotLayer* l, const char* folder) {
    seen.push_back(std::string(l->GetName().c_str()) + "|" + folder);
    // The layer being rebuilt is the active one.
    EXPECT_EQ(l->GetOwnerList()->GetActiveLayer(), l);
    return l->m_mapType == MAP_DENSITY;
  };
  GetLayerRecordHooks().relinkPostedData = [](PlotLayer*, const char*) { return false; };
  std::unique_ptr<CPlotDoc> d = ReadList(b);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Layer #1|/maps/");
  PlotLayer* r = d->m_layers.GetFirstLayer();
  EXPECT_EQ(r->m_mapType, MAP_BASE);
  EXPECT_EQ(r->m_pMapTypeData, nullptr);
  EXPECT_EQ(*r->PostSettingsSlot(), nullptr);
  EXPECT_EQ(r->GetDisplayList()->GetCount(), 1);
  PlotLayer* r2 = d->m_layers.NextLayer(r);
  EXPECT_EQ(r2->m_mapType, MAP_DENSITY);
  EXPECT_NE(r2->m_pMapTypeData, nullptr);
}

TEST_F(LayerRecordsTest, ExtentIsRescaledUnlessEmpty)
{
  PlotLayer* layer = Layers().GetFirstLayer();
  layer->m_extent = RECT{10, 20, 30, 40};
  PlotLayer* empty = AddNamed("Empty");
  empty->m_extent = RECT{50, 60, 50, 80};  // left not less than right
  FileBytes b = WriteList(*doc);
  std::unique_ptr<CPlotDoc> d = ReadList(b, 704, 2.0);
  PlotLayer* r1 = d->m_layers.GetFirstLayer();
  PlotLayer* r2 = d->m_layers.NextLayer(r1);
  EXPECT_EQ(r1->m_extent.left, 20);
  EXPECT_EQ(r1->m_extent.bottom, 80);
  EXPECT_EQ(r2->m_extent.left, 50);
  EXPECT_EQ(r2->m_extent.bottom, 80);
}

TEST_F(LayerRecordsTest, ThemeOfHiddenBitFollowsTheSetting)
{
  bool saved = g_showThemeOfHiddenObj;
  PlotLayer* layer = Layers().GetFirstLayer();
  layer->m_flags = PLF_VISIBLE | PLF_THEME_OF_HIDDEN | PLF_LOCKED;
  FileBytes b = WriteList(*doc);
  g_showThemeOfHiddenObj = false;
  std::unique_ptr<CPlotDoc> d = ReadList(b);
  EXPECT_EQ(d->m_layers.GetFirstLayer()->GetFlags(), PLF_VISIBLE | PLF_LOCKED);
  g_showThemeOfHiddenObj = true;
  d = ReadList(b);
  EXPECT_EQ(d->m_layers.GetFirstLayer()->GetFlags(), PLF_VISIBLE | PLF_LOCKED | PLF_THEME_OF_HIDDEN);
  g_showThemeOfHiddenObj = saved;
}

TEST_F(LayerRecordsTest, DigestOfTheDataFileOfAThematicLayer)
{
  std::string path = (dir / "cities.dat").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "Name\tPopulation\r\nA\t100\r\n";
  }
  PlotLayer* thematic = Layers().GetFirstLayer();
  thematic->m_mapType = MAP_HATCH;
  thematic->m_pMapTypeData = CreateMapTypeData(MAPTYPE_HATCH, 2);
  std::strcpy(thematic->m_dataPath, path.c_str());
  PlotLayer* base = AddNamed("Base");
  std::strcpy(base->m_dataPath, path.c_str());
  PlotLayer* missing = AddNamed("Missing");
  missing->m_mapType = MAP_HATCH;
  std::strcpy(missing->m_dataPath, (dir / "gone.dat").string().c_str());
  FileBytes b = WriteList(*doc);
  std::string digest = GetFileMD5(path.c_str());
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(thematic->m_dataFileDigest, digest.c_str());
  EXPECT_EQ(base->m_dataFileDigest, "");
  EXPECT_EQ(missing->m_dataFileDigest, "");
  std::unique_ptr<CPlotDoc> d = ReadList(b);
  EXPECT_EQ(d->m_layers.GetFirstLayer()->m_dataFileDigest, digest.c_str());
}

}  // namespace

namespace {

TEST_F(LayerRecordsTest, LayerIsAnArchiveObjectOfItsClass)
{
  PlotLayer* layer = Layers().GetFirstLayer();
  layer->SetName("Rails");
  layer->m_idColumn = 12;
  AddSquare(layer->GetDisplayList(), 5, 5, 20);
  CDocArchiveContext ctx("/maps/a.vkm");
  CDocArchiveBinding binding(doc.get(), &ctx);
  FileBytes b = StoreBytes([&](CArchive& ar) { ar.WriteObject(layer); });
  // New class tag, schema 1, the class name, then the record.
  ASSERT_GT(b.size(), 15u);
  EXPECT_EQ(b[0] | b[1] << 8, 0xFFFF);
  EXPECT_EQ(b[2] | b[3] << 8, 1);
  EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 15), "PlotLayer");
  PlotLayer* read = nullptr;
  LoadBytes(b, [&](CArchive& ar) { read = dynamic_cast<PlotLayer*>(ar.ReadObject(RUNTIME_CLASS(PlotLayer))); });
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetName(), "Rails");
  EXPECT_EQ(read->m_idColumn, 12);
  EXPECT_EQ(read->GetDisplayList()->GetCount(), 1);
  delete read;
}

}  // namespace
