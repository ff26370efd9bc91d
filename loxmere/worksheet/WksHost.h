// The worksheet library's host object: what the library asks of the
// program that embeds it. The engine level knows sheet windows only; a host
// program derives from WksHost and overrides what it does differently.
#pragma once

#include "win/types.h"

class WksEngineHost {
 public:
  virtual ~WksEngineHost() = default;
  // Entering and leaving the library from outside (automation calls).
  virtual void BeginCall() { m_inCall = true; }
  virtual void EndCall() { m_inCall = false; }
  virtual bool IsInCall() const { return m_inCall; }
  // Whether the user may be asked now: not during a call from outside.
  virtual bool IsInteractive() const { return !IsInCall(); }

 private:
  bool m_inCall = false;
};

class WksHost : public WksEngineHost {};
