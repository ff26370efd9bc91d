// Holds the Object Manager pane's updates while many objects change; the
// last lock to go gives one refresh through the hook, unless every lock
// taken meanwhile was taken without one (a document being read: its reader
// updates the pane itself once the document is whole).
#pragma once

class ObjectManagerUpdateLock {
 public:
  explicit ObjectManagerUpdateLock(bool refreshAfter = true);
  ~ObjectManagerUpdateLock();
  ObjectManagerUpdateLock(const ObjectManagerUpdateLock&) = delete;
  ObjectManagerUpdateLock& operator=(const ObjectManagerUpdateLock&) = delete;
  static bool IsHeld();
  static void SetRefreshHook(void (*hook)());
};
