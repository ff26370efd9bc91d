/*
 * Converts between a stored date-time record and the in-memory value, sending both the constructor
 * and Serialize through Set so that the status stays within 0 to 2.
 */
#include "worksheet/WksDateTime.h"

#include "afx/Archive.h"
#include "worksheet/WksErrors.h"
#include "zadeva/General.h"

IMPLEMENT_SERIAL(CWksDateTime, CObject, 0)

void CWksDateTime::Set(const Record& record)
{
  m_date = record.date;
  m_status = record.status >= 0 && record.status <= 2 ? record.status : 1;
}

void CWksDateTime::Serialize(CArchive& ar)
{
  if (ar.IsStoring()) {
    ar << m_date;
    ar << static_cast<int>(m_status);
    return;
  }
  double date;
  int status;
  ar >> date;
  ar >> status;
  Set(Record{date, status});
  // The converted parts are dropped; the call only tests the number. On failure m_date stays as
  // read and just the status turns to 1.
  VKDateTime parts;
  if (!VKDateFromDouble(m_date, &parts)) {
    WKS_PLACE("wksafx");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    m_status = 1;
  }
}

const CWksDateTime& WksSampleDateTime()
{
  static const CWksDateTime sample = [] {
    VKDateTime d;
    d.year = 98;
    d.month = 3;
    d.day = 9;
    d.dayOfWeek = 0;
    d.hour = 13;
    d.minute = 30;
    d.second = 55;
    d.fraction = 0.7;
    double v = 0;
    VKDoubleFromDate(d, &v);
    return CWksDateTime(CWksDateTime::Record{v, 0});
  }();
  return sample;
}
