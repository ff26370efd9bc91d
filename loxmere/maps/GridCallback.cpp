#include "maps/GridCallback.h"

#include <new>

#include "core/Messages.h"
#include "mapview/StatusBar.h"
#include "meshcraft/GrdError.h"

namespace {

constexpr int kInternalErrorId = 25001;

int DispatchLibraryRecord(const grd::GrdErrorRecord* in, WORD flags)
{
  ErrorRecord r{};
  r.flags = flags;
  r.id = static_cast<short>(in->id & 0xFFFF);
  r.size = 152;
  r.style = 2;
  r.instance = nullptr;
  r.module = "Meshcraft.dll";
  r.file = in->file;
  r.line = in->line;
  r.text = in->text;
  r.helpFile = nullptr;
  return DispatchErrorRecord(&r);
}

CStatusGauge* Gauge(std::intptr_t handle) { return reinterpret_cast<CStatusGauge*>(handle); }

}  // namespace

std::intptr_t GridCallback(unsigned code, std::intptr_t handle, const void* data)
{
  switch (code) {
    case grd::GRD_CB_ERROR: {
      const auto* rec = static_cast<const grd::GrdErrorRecord*>(data);
      if (!rec)
        return 0;
      WORD flags = 0xC001;
      if (rec->id == kInternalErrorId)
        flags |= ERREC_LOCATION;
      DispatchLibraryRecord(rec, flags);
      return 0;
    }
    case grd::GRD_CB_QUESTION: {
      const auto* rec = static_cast<const grd::GrdErrorRecord*>(data);
      if (g_nonInteractive || !rec)
        return 1;
      g_errFlags |= ERRF_ASK_OKCANCEL;
      return DispatchLibraryRecord(rec, 0x4002) == DISPATCH_SECOND_BUTTON ? 2 : 1;
    }
    case grd::GRD_CB_PROGRESS_START: {
      const auto* rec = static_cast<const grd::GrdProgressStart*>(data);
      if (!rec)
        return 0;
      CStatusGauge* gauge = new (std::nothrow) CStatusGauge(rec->text ? rec->text : "", rec->flags, rec->n);
      return reinterpret_cast<std::intptr_t>(gauge);
    }
    case grd::GRD_CB_PROGRESS_TEXT:
      if (handle)
        Gauge(handle)->SetMessage(static_cast<const char*>(data));
      return 0;
    case grd::GRD_CB_PROGRESS_RESTART:
      if (handle)
        Gauge(handle)->Restart();
      return 0;
    case grd::GRD_CB_CONTINUE:
      return handle ? (Gauge(handle)->ContinueOrCancel() ? 1 : 0) : 1;
    case grd::GRD_CB_PROGRESS_FRACTION: {
      if (!handle)
        return 1;
      const double* fraction = static_cast<const double*>(data);
      return Gauge(handle)->SetFraction(fraction ? *fraction : 0.0) ? 1 : 0;
    }
    case grd::GRD_CB_PROGRESS_END:
      delete Gauge(handle);
      return 0;
    default:
      return 0;
  }
}

bool InstallGridCallback()
{
  grd::SetGrdCallback(GridCallback);
  return true;
}
