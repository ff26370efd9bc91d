// Colour spectrum of the thematic records: ordered nodes of a position from
// 0 to 1 and a colour, with the data limits that map values to positions
// and the reference range the spectrum was set up for.
//
// Stored in place inside the records that hold it (no object header):
//   reference minimum, reference maximum, data minimum, data maximum
//   (doubles), count (signed 32-bit), count x (double position, DWORD colour)
#pragma once

#include "win/win.h"

class CArchive;

struct ColorNode {
  double position = 0.0;
  COLORREF color = 0;
};

class ColorMap {
 public:
  ColorMap() = default;  // no nodes, limits and reference range 0..1
  ColorMap(const ColorMap& source);
  ColorMap& operator=(const ColorMap& source) { return Copy(source); }
  virtual ~ColorMap();

  // Takes the four range values, the count and a private copy of the nodes.
  ColorMap& Copy(const ColorMap& source);
  // Two nodes: (0, first colour) and (1, second colour).
  void SetTwoColors(COLORREF atZero, COLORREF atOne);
  // Installs a private copy of count nodes (no check of the invariants).
  void CopyNodes(const ColorNode* nodes, int count);
  // True when the reference ranges, the counts or any node differ.
  bool Differs(const ColorMap& other) const;

  // Reads or writes the archive record by the archive's mode. Loading
  // releases the old nodes first; a node below its predecessor takes the
  // predecessor's position; a negative count is refused as a damaged file.
  virtual void Serialize(CArchive& ar);

  int GetCount() const { return m_count; }
  const ColorNode* GetNodes() const { return m_nodes; }
  // Hands the node block to the undo journal and clears the pointer (the
  // count stays, for the record's own undo copy; a spectrum without a block
  // is stored with no nodes).
  void ReleaseNodesForUndo();
  // Announces a node block a copy has just made to the open undo
  // transaction as a slot that held none.
  void AnnounceNewNodes();

  double refMin = 0.0;
  double refMax = 1.0;
  double dataMin = 0.0;
  double dataMax = 1.0;

 private:
  int m_count = 0;
  ColorNode* m_nodes = nullptr;
};
