#include "thematic/ColorMap.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "afx/afx.h"
#include "base/MemoryBlocks.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "thematic/RecordBlocks.h"

ColorMap::ColorMap(const ColorMap& source)
    : refMin(source.refMin),
      refMax(source.refMax),
      dataMin(source.dataMin),
      dataMax(source.dataMax)
{
  m_nodes = DuplicateEntries(source.m_nodes, source.m_count);
  m_count = m_nodes ? source.m_count : 0;
}

ColorMap::~ColorMap() { FreeIfSet(m_nodes); }

ColorMap& ColorMap::Copy(const ColorMap& source)
{
  if (this == &source)
    return *this;
  ColorNode* nodes = DuplicateEntries(source.m_nodes, source.m_count);
  FreeIfSet(m_nodes);
  m_nodes = nodes;
  m_count = nodes ? source.m_count : 0;
  refMin = source.refMin;
  refMax = source.refMax;
  dataMin = source.dataMin;
  dataMax = source.dataMax;
  return *this;
}

void ColorMap::SetTwoColors(COLORREF atZero, COLORREF atOne)
{
  ColorNode two[2] = {{0.0, atZero}, {1.0, atOne}};
  CopyNodes(two, 2);
}

void ColorMap::CopyNodes(const ColorNode* nodes, int count)
{
  ColorNode* copy = DuplicateEntries(nodes, count);
  FreeIfSet(m_nodes);
  m_nodes = copy;
  m_count = copy ? count : 0;
}

bool ColorMap::Differs(const ColorMap& other) const
{
  int n = m_nodes ? m_count : 0;
  int m = other.m_nodes ? other.m_count : 0;
  if (refMin != other.refMin || refMax != other.refMax || n != m)
    return true;
  for (int i = 0; i < n; ++i)
    if (m_nodes[i].position != other.m_nodes[i].position ||
        m_nodes[i].color != other.m_nodes[i].color)
      return true;
  return false;
}

void ColorMap::ReleaseNodesForUndo()
{
  UndoableFree(&m_nodes);
  m_nodes = nullptr;
}

void ColorMap::AnnounceNewNodes() { AnnounceNewBlock(&m_nodes); }

void ColorMap::Serialize(CArchive& ar)
{
  if (ar.IsStoring()) {
    int n = m_nodes ? m_count : 0;
    ar << refMin << refMax << dataMin << dataMax << n;
    for (int i = 0; i < n; ++i)
      ar << m_nodes[i].position << static_cast<DWORD>(m_nodes[i].color);
    return;
  }
  ar >> refMin >> refMax >> dataMin >> dataMax;
  int n = 0;
  ar >> n;
  FreeIfSet(m_nodes);
  m_nodes = nullptr;
  m_count = 0;
  if (n < 0)
    AfxThrowArchiveException(CArchiveException::badIndex);
  // Nodes are gathered as they are read, so a count beyond the data ends in
  // the archive exception before any large block is made.
  std::vector<ColorNode> nodes;
  for (int i = 0; i < n; ++i) {
    ColorNode node;
    DWORD color = 0;
    ar >> node.position >> color;
    node.color = color;
    if (!nodes.empty() && node.position < nodes.back().position) {
      SET_ERRLOC();
      ReportError(-1);
      node.position = nodes.back().position;
    }
    nodes.push_back(node);
  }
  m_nodes = DuplicateEntries(nodes.data(), n);
  m_count = m_nodes ? n : 0;
}
