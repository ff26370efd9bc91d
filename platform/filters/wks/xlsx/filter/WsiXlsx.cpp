// The worksheet filter of .xlsx workbooks (libwsixlsx.so "WSIXLSX" reads, libwswxlsx.so "WSWXLSX" writes).
#include "table/WsiTable.h"
#include "xlsx/XlsxCodec.h"

namespace {

bool Write(const std::string& path, const wkstable::Workbook& book, const char*, std::string& error)
{
  return xlsxcodec::WriteXlsx(path, book, error);
}

const wkstable::WsiCodec kCodec{"xlsx", &xlsxcodec::LooksLikeXlsx, &xlsxcodec::ReadXlsx, &Write};

int Request(void*, WSI_REQUEST* request) { return wkstable::Serve(kCodec, request); }

}  // namespace

LX_WSI_FILTER(Request)
