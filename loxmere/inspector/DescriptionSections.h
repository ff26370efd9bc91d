// The sections of what is written beside an object: its ID labels' places
// and visibility (ID Position) and its descriptive texts (Object
// Descriptions: the ID texts, two attribute texts and the hyperlink).
#pragma once

#include "afx/CString.h"
#include "inspector/PISection.h"

// Place flags of an ID label (the label's own flag word).
enum : WORD {
  IDPOS_CURRENT = 0x04,  // kept where it is
  IDPOS_LEFT = 0x10,     // left, or the start of a curve
  IDPOS_RIGHT = 0x20,    // right, or the end of a curve
  IDPOS_ABOVE = 0x40,
  IDPOS_BELOW = 0x80,
  IDPOS_CURVE = 0x100,   // along the curve
  IDPOS_MASK = 0x1F4,
};

// One ID label as the sections show it.
struct IdLabelPositionEntry {
  WORD position = 0;
  BYTE curveCapable = 0;
  BYTE visible = 0;
  BYTE present = 0;
  CString name;
  DWORD changeMask = 0;  // 1 position, 2 visibility
};

// Writes the records into the object's PID and SID labels: visibility and
// places where their masks ask and they differ (recorded for undo; a place
// along the curve only for curves), then the pair stacked again when both
// sit at one place not both kept, or when a visibility was asked for; what
// was touched joins rect. True.
bool ApplyIdLabelPosition(DisplayObject* object, const IdLabelPositionEntry& pid, const IdLabelPositionEntry& sid,
                          RECT* rect);

// The base of both sections: the ID rows (ID List, Show ID, Alignment
// Method, Horizontal and Vertical Alignment) over two label records.
class CPIIdRowsSection : public CLXPISection {
 public:
  CPIIdRowsSection(const char* title, CPlotDoc* doc, const IdLabelPositionEntry& pid,
                   const IdLabelPositionEntry& sid);
  const IdLabelPositionEntry& GetRecord(int index) const { return m_records[index ? 1 : 0]; }
  int GetCurrentRecord() const { return m_current; }
  const RECT* GetDirtyRect() const override { return &m_dirty; }
  bool AlwaysKeepsStep() const override { return true; }
  void ResetDirtyRect() override;

 protected:
  // Adds the ID rows under parent and selects the first listed record.
  void AddIdRows(vkpi::COptionTreeItem* parent);
  // Refills ID List with the present records and selects the first.
  void RebuildIdList();
  // Shows the current record in the rows.
  void SelectRecord();
  void UpdateIdStates();
  // A change of an ID row: the section bits it sets (0 when none).
  DWORD OnIdRowChanged(vkpi::COptionTreeItem* item);
  // Whether the rows may be used at all (the description section turns
  // them off without ID texts).
  virtual bool IdRowsUsable() const { return true; }

  IdLabelPositionEntry m_records[2];
  int m_current = -1;
  RECT m_dirty{0, 0, 0, 0};
};

// "ID Position" (199): several selected objects with ID labels.
class CPIIdPositionSection : public CPIIdRowsSection {
 public:
  CPIIdPositionSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const IdLabelPositionEntry& pid,
                       const IdLabelPositionEntry& sid);
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
};

// "Object Descriptions" (194 for objects that carry IDs, with the ID rows
// in a sub-section "ID Position"; 202 for others).
class CPIObjectDescriptionSection : public CPIIdRowsSection {
 public:
  CPIObjectDescriptionSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const char* pid, const char* sid,
                              const char* attrib1, const char* attrib2, const char* hyperlink,
                              const IdLabelPositionEntry& pidRecord, const IdLabelPositionEntry& sidRecord);
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  // a new PID alone: the map joins its data by it
  bool RemakesDerivedMap(DWORD mask) const override { return mask == 1; }
  CString GetText(int index) const { return m_texts[index]; }

 protected:
  bool IdRowsUsable() const override;

 private:
  bool ApplyLabel(DisplayObject* object, bool primary);
  bool m_withIds;
  CString m_texts[5];  // PID, SID, attribute 1, attribute 2, hyperlink
};

// The records of an object's two labels (name, presence, visibility,
// place flags; curve capable for curves).
void ReadIdLabelRecords(const DisplayObject* object, IdLabelPositionEntry& pid, IdLabelPositionEntry& sid);
