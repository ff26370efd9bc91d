// The engine host of a script view: turns the engine's callbacks into
// overridable events, keeps the thread's list of live hosts, and answers the
// frames' questions (which host belongs to a frame, may it close).
#pragma once

#include <cstdint>
#include <string>

namespace macrobench {

class EditorHost {
public:
  EditorHost();
  virtual ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // The engine's answer to a close request, as a signed 16-bit number:
  // positive refuses, negative means busy, 0 allows.
  virtual int QueryClose() { return 0; }

  // Callback 1335: a as a signed 16-bit number; 0 raises OnMsg1335Zero and
  // negative OnMsg1335Negative with its magnitude (both answer 0); positive
  // answers OnMsg1335 (a, b).
  int Callback1335(int32_t a, int32_t b);
  // Callback 1332: only the low 16 bits of the code count; 15 first drops
  // the cached copy of the window text.
  void Callback1332(int32_t code);

  // Events.
  virtual void OnMsg1335Zero() {}
  virtual void OnMsg1335Negative(int magnitude) { (void)magnitude; }
  virtual int OnMsg1335(int a, int b) { (void)a; (void)b; return 0; }
  virtual void OnNotify(int code);
  virtual void OnErrorNotice() {}
  virtual void OnCaptionNotice() {}
  virtual void OnIdleUpdate(bool flag) { (void)flag; }
  // Codes 1 to 4, after the idle update; code 5 with the engine's value.
  virtual void OnCode1() {}
  virtual void OnCode2() {}
  virtual void OnCode3() {}
  virtual void OnCode4() {}
  virtual void OnCode5(int value) { (void)value; }
  // The engine's value handed to OnCode5 (0 by default).
  virtual int NotificationValue() { return 0; }
  virtual void OnModalState(bool entering) { (void)entering; }
  virtual void DiscardCachedText() {}

  // The frame the host belongs to (null: none) and whether it has a window.
  void* owningFrame = nullptr;
  bool hasWindow = true;

  EditorHost* Next() const { return next_; }

private:
  friend struct HostList;
  EditorHost* prev_ = nullptr;
  EditorHost* next_ = nullptr;
};

// The hosts of this thread, oldest first.
EditorHost* FirstHost();
// The first host of the frame (every host with a window when frame is null).
EditorHost* FindHostForFrame(void* frame);
// 1 when a host refuses, else -1 when one is busy, else 0.
int QueryCloseHosts(void* frame);

}  // namespace macrobench
