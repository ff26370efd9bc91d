// The worksheet filter of .xls workbooks (libwsixls.so "WSIXLS" reads, libwswxls.so "WSWXLS" writes): FreeXL
// reads; writes BIFF8, or BIFF5 with the option FileFormat=BIFF5.
#include "table/WsiTable.h"
#include "xls/XlsCodec.h"

namespace {

bool LooksLike(const std::string& path) { return wkstable::Head(path, 8) == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"; }

bool Write(const std::string& path, const wkstable::Workbook& book, const char* options, std::string& error)
{
  std::string format;
  bool biff5 = wsi::OptionValue(options, "FileFormat", &format) && (format == "BIFF5" || format == "biff5");
  return xlscodec::WriteXls(path, book, biff5 ? xlscodec::BiffVersion::Biff5 : xlscodec::BiffVersion::Biff8, error);
}

const wkstable::WsiCodec kCodec{"xls", &LooksLike, &xlscodec::ReadXls, &Write};

int Request(void*, WSI_REQUEST* request) { return wkstable::Serve(kCodec, request); }

}  // namespace

LX_WSI_FILTER(Request)
