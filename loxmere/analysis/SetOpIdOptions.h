// The identifier options of the creating analysis commands and the writing
// of identifiers onto the objects they make.
//   method 0 "No ID";
//   method 1 "Prefix+index+suffix": for each chosen identifier (PID, SID,
//     Attribute 1, Attribute 2) its prefix, the running index in decimal
//     (none when the index start is -1) and its suffix;
//   method 2 the sources' identifiers: copied from a single source, or
//     combined into texts that begin with a lead ("Intersection of " ...)
//     and join the sources' values with " and ".
#pragma once

#include <string>
#include <vector>

class DisplayObject;

struct SetOpIdOptions {
  int idMethod = 0;
  int indexStart = 0;  // -1: no index
  bool setPID = false, setSID = false, setAttrib1 = false, setAttrib2 = false;
  std::string prefix[4];  // PID, SID, Attribute 1, Attribute 2
  std::string suffix[4];
};

class CIdAssigner {
 public:
  explicit CIdAssigner(const SetOpIdOptions& options) : m_options(options), m_next(options.indexStart) {}
  // Writes the identifiers of a new object. combineLead null: method 2
  // copies the single source's identifiers; else it combines all sources.
  void Assign(DisplayObject* object, const std::vector<DisplayObject*>& sources, const char* combineLead);
  int NextIndex() const { return m_next; }

 private:
  SetOpIdOptions m_options;
  int m_next;
};

// The PID (0), SID (1), Attribute 1 (2) or Attribute 2 (3) text of an object;
// false when it has none (no label, or an empty attribute).
bool GetIdentifierText(DisplayObject* object, int which, std::string& out);
