#include "maps/GridCallback.h"

#include <cmath>
#include <new>

#include "VoDivUze3/Report.h"
#include "core/Messages.h"
#include "mapview/StatusBar.h"
#include "meshcraft/GrdError.h"
#include "meshcraft/GrdReport.h"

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

// The gridding library's report, shown in a report window; the window
// stays for the user when the library frees the report.
class CGridReportWindow : public grd::CGrdReport {
 public:
  CGridReportWindow(const RECT& rect, bool flag) : m_report(rect, false) { (void)flag; }
  void SaveState() override { m_report.SaveState(); }
  void RestoreState() override { m_report.RestoreState(); }
  void SetTextHeight(int height) override { m_report.SetTextHeight(height); }
  void Bold(int on) override { m_report.Bold(on != 0); }
  void Italicize(int on) override { m_report.Italicize(on != 0); }
  void Subscript() override { m_report.Subscript(); }
  void Superscript() override { m_report.Superscript(); }
  void SetTextColor(int colour) override { m_report.SetTextColor(static_cast<COLORREF>(colour)); }
  void SetTabStops(const int* stops, int count) override { m_report.SetTabStops(stops, count); }
  void AppendText(const char* text) override { m_report.AppendText(text); }
  void SetFont(const char* face, int a, int b) override
  {
    m_report.SetFont(face, static_cast<BYTE>(a), static_cast<BYTE>(b));
  }
  const vkc::CReport& Window() const { return m_report; }

 private:
  vkc::CReport m_report;
};

// A gauge of the library's progress and how far it was last told. The
// library reports progress per datum or node; the gauge hears a change of
// at least a thousandth, or every kPassEvery reports (so that Esc is seen),
// since reading its clock costs more than the report itself.
struct GaugeHandle {
  explicit GaugeHandle(CStatusGauge* g) : gauge(g) {}
  ~GaugeHandle() { delete gauge; }
  CStatusGauge* gauge;
  double told = -1;
  int passed = 0;
  bool answer = true;
};
constexpr int kPassEvery = 256;

GaugeHandle* Handle(std::intptr_t handle) { return reinterpret_cast<GaugeHandle*>(handle); }
CStatusGauge* Gauge(std::intptr_t handle) { return Handle(handle)->gauge; }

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
      // A gridding runs to its end once started: the gauge never takes Esc
      // for a cancel and its time remaining shows no cancel hint, whatever
      // the library asks for.
      const int options = rec->flags & ~GAUGE_ESC_CANCELS;
      CStatusGauge* gauge = new (std::nothrow) CStatusGauge(rec->text ? rec->text : "", options, rec->n);
      if (!gauge)
        return 0;
      GaugeHandle* h = new (std::nothrow) GaugeHandle(gauge);
      if (!h)
        delete gauge;
      return reinterpret_cast<std::intptr_t>(h);
    }
    case grd::GRD_CB_PROGRESS_TEXT:
      if (handle)
        Gauge(handle)->SetMessage(static_cast<const char*>(data));
      return 0;
    case grd::GRD_CB_PROGRESS_RESTART:
      if (handle) {
        Gauge(handle)->Restart();
        Handle(handle)->told = -1;
      }
      return 0;
    case grd::GRD_CB_CONTINUE:
      if (!handle)
        return 1;
      Handle(handle)->answer = Gauge(handle)->ContinueOrCancel();
      return Handle(handle)->answer ? 1 : 0;
    case grd::GRD_CB_PROGRESS_FRACTION: {
      if (!handle)
        return 1;
      const double f = data ? *static_cast<const double*>(data) : 0.0;
      GaugeHandle* h = Handle(handle);
      if (std::fabs(f - h->told) < 1e-3 && ++h->passed < kPassEvery)
        return h->answer ? 1 : 0;
      h->told = f;
      h->passed = 0;
      h->answer = h->gauge->SetFraction(f);
      return h->answer ? 1 : 0;
    }
    case grd::GRD_CB_PROGRESS_END:
      delete Handle(handle);
      return 0;
    case grd::GRD_CB_REPORT_WINDOW: {
      const auto* r = static_cast<const grd::GrdReportWindow*>(data);
      if (!r)
        return 0;
      const RECT rect{r->left, r->top, r->right, r->bottom};
      grd::CGrdReport* report = new (std::nothrow) CGridReportWindow(rect, handle != 0);
      return reinterpret_cast<std::intptr_t>(report);
    }
    default:
      return 0;
  }
}

std::string GridReportText(const grd::CGrdReport* report)
{
  const auto* window = dynamic_cast<const CGridReportWindow*>(report);
  return window ? window->Window().GetPlainText() : std::string();
}

bool InstallGridCallback()
{
  grd::SetGrdCallback(GridCallback);
  return true;
}
