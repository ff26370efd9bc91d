// The Format function: named formats and user patterns for numbers
// ("#,##0.00", "0.0%", "0.00E+00", sections split by ';'), dates and times
// ("yyyy-mm-dd hh:nn:ss", "dddd, mmmm d") and Booleans.
#pragma once

#include <string>

#include "basic/Value.h"

namespace basic {

std::string FormatValue(const Value& v, const std::string& format);

}  // namespace basic
