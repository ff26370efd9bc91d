// The owner of a datum transformation handle of the projection library,
// used by imports, documents and the projection code.
#pragma once

#include "projection/Projection.h"

class CDatumConverter {
 public:
  CDatumConverter();
  virtual ~CDatumConverter();
  CDatumConverter(const CDatumConverter&) = delete;
  CDatumConverter& operator=(const CDatumConverter&) = delete;

  // The transformation record (zeroed by the constructor; PrepareDatumShift
  // fills it).
  ZORide::DATUMXFORM& Record() { return m_record; }
  const ZORide::DATUMXFORM& Record() const { return m_record; }
  // Deletes an old handle and makes one from the record; true when one results.
  bool Create();
  bool HasDatumShift() const { return m_handle != nullptr; }
  // In place: 1 every point converted, 0 some could not be (DBL_MAX), -1
  // without a handle or when the library fails.
  int Convert(PROJPOINT* points, int n);

 private:
  ZORide::DATUMXFORM m_record;
  ZORide::HDATUM m_handle = nullptr;
};
