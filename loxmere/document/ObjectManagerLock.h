// Holds the Object Manager pane's updates while many objects change; the
// last lock to go gives one refresh through the hook.
#pragma once

class ObjectManagerUpdateLock {
 public:
  ObjectManagerUpdateLock();
  ~ObjectManagerUpdateLock();
  ObjectManagerUpdateLock(const ObjectManagerUpdateLock&) = delete;
  ObjectManagerUpdateLock& operator=(const ObjectManagerUpdateLock&) = delete;
  static bool IsHeld();
  static void SetRefreshHook(void (*hook)());
};
