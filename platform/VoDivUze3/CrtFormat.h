// The attribute library formats numbers with the run-time library's forms
// (three-digit exponents, "." whatever the locale): the one formatter is in
// the Windows layer.
#pragma once

#include "win/crtformat.h"

namespace vkc {
using lxwin::CrtFormat;
using lxwin::CrtSnprintf;
using lxwin::CrtStrtod;
using lxwin::CrtVFormat;
using lxwin::CrtVsnprintf;
using lxwin::WidenExponent;
}  // namespace vkc
