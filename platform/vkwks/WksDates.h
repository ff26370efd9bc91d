// Date numbers of the worksheet engine: days from 1899-12-30, the fraction
// the time of day (proleptic Gregorian calendar).
#pragma once

#include <cmath>

namespace vkwks {

// Days from 1970-01-01 of a civil date.
inline long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last in its year.
  y -= m <= 2;
  // C++ division truncates toward zero; the shift by 399 makes it floor, so year -1 falls in era
  // -1 with yoe 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

inline void CivilFromDays(long long z, int* y, int* m, int* d)
{
  z += 719468;
  // Floors as in DaysFromCivil, here over the 146097 days of a 400-year era.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2));
}

inline double DateToNumber(int year, int month, int day, int hour = 0, int minute = 0, double second = 0)
{
  // 1970-01-01 gives 0 - (-25569) = 25569.
  long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                   DaysFromCivil(1899, 12, 30);
  return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// The parts of a date number, to the millisecond; false before year 100 or after 9999.
inline bool NumberToDate(double value, int* year, int* month, int* day, int* hour, int* minute, double* second)
{
  // The limits are 0100-01-01, included, and 10000-01-01, excluded.
  if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0)
    return false;
  // Flooring makes the time count forward from midnight before the epoch too: -1.25 is day -2 at
  // 18:00, not day -1.
  double days = std::floor(value);
  double secs = std::floor((value - days) * 86400.0 * 1000.0 + 0.5) / 1000.0;
  // Rounding to the millisecond can reach a full day; without the carry the hour would come out as
  // 24.
  if (secs >= 86400.0) {
    secs -= 86400.0;
    days += 1;
  }
  CivilFromDays(static_cast<long long>(days) + DaysFromCivil(1899, 12, 30), year, month, day);
  *hour = static_cast<int>(secs / 3600);
  *minute = static_cast<int>(std::fmod(secs, 3600) / 60);
  *second = secs - *hour * 3600.0 - *minute * 60.0;
  return true;
}

}  // namespace vkwks
