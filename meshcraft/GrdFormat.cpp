// The library's printf: the run-time library's number forms come from the
// one formatter of the Windows layer.
#include "meshcraft/GrdFormat.h"

#include "win/crtformat.h"

namespace grd {
namespace detail {

int GrdVsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments)
{
    return lxwin::CrtVsnprintf(buffer, size, format, arguments);
}

int GrdSnprintf(char* buffer, std::size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = GrdVsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

}  // namespace detail
}  // namespace grd
