/*
 * Owns one datum transformation handle of the projection library: the record is filled first,
 * Create makes the handle from it, and Convert then shifts points in place.
 */
#include "projection/DatumConverter.h"

#include <cstring>

CDatumConverter::CDatumConverter() { std::memset(&m_record, 0, sizeof m_record); }

CDatumConverter::~CDatumConverter()
{
  if (m_handle)
    ZORide::DatDeleteDatum(m_handle);
}

bool CDatumConverter::Create()
{
  if (m_handle)
    ZORide::DatDeleteDatum(m_handle);
  m_handle = ZORide::DatCreateDatum(m_record);
  return m_handle != nullptr;
}

int CDatumConverter::Convert(PROJPOINT* points, int n)
{
  if (!m_handle || !ZORide::DatConvertDatum(m_handle, points, n))
    return -1;
  return ZORide::DatHadUnplottables(m_handle) ? 0 : 1;
}
