// The worksheet filter of Lotus worksheets .wks, .wk1, .wrk, .wr1, .wk3,
// .wk4 (libwsiwk.so "WSIWK" reads, libwswwk.so "WSWWK" writes). A file is
// written in the kind its extension names (the option FileFormat=WKS, WK1,
// WRK, WR1, WK3 or WK4 for memory).
#include "table/WsiTable.h"
#include "wk/LotusCodec.h"

namespace {

bool LooksLike(const std::string& path)
{
  std::string head = wkstable::Head(path, 6);
  return wkcodec::LooksLikeLotus(reinterpret_cast<const uint8_t*>(head.data()), head.size());
}

bool Read(const std::string& path, wkstable::Workbook& book, std::string& error)
{
  return wkcodec::ReadLotus(path, book, error);
}

bool Write(const std::string& path, const wkstable::Workbook& book, const char* options, std::string& error)
{
  std::string kind;
  if (!wsi::OptionValue(options, "FileFormat", &kind) || kind.empty()) {
    size_t dot = path.find_last_of('.');
    kind = dot == std::string::npos ? "wk1" : path.substr(dot + 1);
  }
  return wkcodec::WriteLotus(path, book, wkcodec::KindOfExtension(kind), error);
}

const wkstable::WsiCodec kCodec{"wk1", &LooksLike, &Read, &Write};

int Request(void*, WSI_REQUEST* request) { return wkstable::Serve(kCodec, request); }

}  // namespace

LX_WSI_FILTER(Request)
