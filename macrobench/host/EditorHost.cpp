/*
 * Keeps the live hosts of a thread on a linked list, which a host joins when constructed and
 * leaves when destroyed, and turns engine callback numbers into virtual events. Frame questions
 * walk that list from the oldest host. The list is per thread, so a host must be destroyed on the
 * thread that created it.
 */
#include "macrobench/EditorHost.h"

namespace macrobench {

struct HostList {
  EditorHost* first = nullptr;
  EditorHost* last = nullptr;
  void Append(EditorHost* h)
  {
    h->prev_ = last;
    h->next_ = nullptr;
    if (last) last->next_ = h;
    else first = h;
    last = h;
  }
  // Does no search, so h must be on this list. Removing the only host leaves both ends null.
  void Remove(EditorHost* h)
  {
    if (h->prev_) h->prev_->next_ = h->next_;
    else first = h->next_;
    if (h->next_) h->next_->prev_ = h->prev_;
    else last = h->prev_;
    h->prev_ = h->next_ = nullptr;
  }
};

namespace {
thread_local HostList t_hosts;

bool Matches(const EditorHost* h, void* frame)
{
  return h->hasWindow && (!frame || h->owningFrame == frame);
}
}  // namespace

EditorHost::EditorHost() { t_hosts.Append(this); }
EditorHost::~EditorHost() { t_hosts.Remove(this); }

// Only the low 16 bits of a count: 0xFFFF reads as -1 and reports magnitude 1, while 0x10000 reads
// as 0.
int EditorHost::Callback1335(int32_t a, int32_t b)
{
  int16_t s = int16_t(uint16_t(a & 0xFFFF));
  if (s == 0) {
    OnMsg1335Zero();
    return 0;
  }
  if (s < 0) {
    OnMsg1335Negative(-int(s));
    return 0;
  }
  return OnMsg1335(s, b);
}

void EditorHost::Callback1332(int32_t code)
{
  if ((code & 0xFFFF) == 15) DiscardCachedText();
  OnNotify(code);
}

void EditorHost::OnNotify(int code)
{
  switch (int16_t(uint16_t(code & 0xFFFF))) {
  case 0: OnErrorNotice(); break;
  case 1: OnIdleUpdate(false); OnCode1(); break;
  case 2: OnIdleUpdate(false); OnCode2(); break;
  case 3: OnIdleUpdate(false); OnCode3(); break;
  case 4: OnIdleUpdate(false); OnCode4(); break;
  case 5: OnCode5(int16_t(uint16_t(NotificationValue() & 0xFFFF))); break;
  case 6: OnModalState(true); break;
  case 7: OnModalState(false); break;
  case 15: OnCaptionNotice(); break;
  default: break;
  }
}

EditorHost* FirstHost() { return t_hosts.first; }

EditorHost* FindHostForFrame(void* frame)
{
  for (EditorHost* h = t_hosts.first; h; h = h->Next())
    if (Matches(h, frame)) return h;
  return nullptr;
}

// A refusal ends the walk, leaving later hosts unasked; a busy host doesn't, since a later one may
// still refuse.
int QueryCloseHosts(void* frame)
{
  bool busy = false;
  for (EditorHost* h = t_hosts.first; h; h = h->Next()) {
    if (!Matches(h, frame)) continue;
    int16_t r = int16_t(uint16_t(h->QueryClose() & 0xFFFF));
    if (r > 0) return 1;
    if (r < 0) busy = true;
  }
  return busy ? -1 : 0;
}

}  // namespace macrobench
