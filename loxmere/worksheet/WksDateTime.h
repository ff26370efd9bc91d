// A date-time value of the worksheet library: the general library's date
// number (days from 1899-12-30) and a status 0, 1 or 2 (any other status is
// kept as 1). Stored as the 8-byte value followed by the 32-bit status.
#pragma once

#include <cstdint>

#include "afx/Object.h"

class CArchive;

class CWksDateTime : public CObject {
  DECLARE_SERIAL(CWksDateTime)
 public:
  struct Record {
    double date;
    int32_t status;
  };
  CWksDateTime() = default;
  explicit CWksDateTime(const Record& record) { Set(record); }
  void Set(const Record& record);
  Record Get() const { return Record{m_date, m_status}; }
  // Reading checks the value: an impossible date is reported (19000) and
  // the value becomes invalid (status 1).
  void Serialize(CArchive& ar) override;

  double m_date = 0;
  int32_t m_status = 0;
};

// The sample date-time of the cell format previews: 1998-03-09 13:30:55.7.
const CWksDateTime& WksSampleDateTime();
