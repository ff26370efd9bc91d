/*
 * Finds the handler for a message or command in a chain of message maps and calls it through the
 * member pointer its signature names. OnCmdMsg looks a command up from the most derived map
 * towards the base, then either reports the entry found or runs it through CallHandler.
 * CCmdUI::DoUpdate sends its update through the same OnCmdMsg, and handlers leave their results in
 * the CCmdUI's fields with changed flags beside them.
 */
#include "afx/CmdTarget.h"

#include "afx/WinDefs.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {
// The AfxSig_end entry is what stops the search loop, so every table needs one, even an empty one.
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, AfxSig_end, {}}};
const AFX_MSGMAP* NoBaseMap() { return nullptr; }
const AFX_MSGMAP kCmdTargetMap = {&NoBaseMap, kNoEntries};
}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() { return &kCmdTargetMap; }
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return &kCmdTargetMap; }

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  const bool byId = message == WM_COMMAND || message == WM_NOTIFY;
  for (; map; map = map->pfnGetBaseMap()) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != message) continue;
      if (byId) {
        // Both ends of the range count: an entry for 100 to 105 takes 105 but not 106. The first
        // match wins, so a derived class's entry hides its base's.
        if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
      } else if (message == WM_NOTIFY + 0xBC00) {
        // Reflected notifications are stored with id 0, so only the code is compared.
        if (e->nCode == code) return e;
      } else {
        return e;
      }
    }
  }
  return nullptr;
}

LRESULT CCmdTarget::CallHandler(const AFX_MSGMAP_ENTRY* e, UINT nID, WPARAM wParam, LPARAM lParam,
                                void* pExtra) {
  switch (e->nSig) {
    case AfxSig_vv:
      (this->*e->pfn.vv)();
      return 1;
    case AfxSig_vw:
      (this->*e->pfn.vw)(nID);
      return 1;
    case AfxSig_bw:
      return (this->*e->pfn.bw)(nID);
    case AfxSig_cmdui:
      (this->*e->pfn.cmdui)(static_cast<CCmdUI*>(pExtra));
      return 1;
    case AfxSig_lwl:
      return (this->*e->pfn.lwl)(wParam, lParam);
    case AfxSig_notify: {
      LRESULT result = 0;
      (this->*e->pfn.notify)(
          reinterpret_cast<NMHDR*>(lParam), pExtra ? static_cast<LRESULT*>(pExtra) : &result);
      return 1;
    }
    case AfxSig_bv:
      return (this->*e->pfn.bv)();
    case AfxSig_vwl:
      (this->*e->pfn.vwl)(static_cast<UINT>(wParam), lParam);
      return 0;
    case AfxSig_vwp: {
      // The casts through SHORT keep the sign: a low word of 0xFFFB gives x = -5, not 65531.
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      (this->*e->pfn.vwp)(static_cast<UINT>(wParam), pt);
      return 0;
    }
    case AfxSig_vt:
      (this->*e->pfn.vt)(wParam);
      return 0;
    case AfxSig_vwii:
      (this->*e->pfn.vwii)(
          static_cast<UINT>(wParam), static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case AfxSig_vh:
      (this->*e->pfn.vh)(reinterpret_cast<HANDLE>(wParam));
      return 0;
    case AfxSig_vwww:
      (this->*e->pfn.vwww)(
          static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return 0;
    default:
      return 0;
  }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (!e) return FALSE;
  if (pHandlerInfo) {
    pHandlerInfo->pTarget = this;
    pHandlerInfo->pEntry = e;
    return TRUE;
  }
  if (nCode == CN_UPDATE_COMMAND_UI) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    // Cleared first, so that a handler which sets it again makes this return FALSE, as if
    // unhandled.
    ui->m_bContinueRouting = FALSE;
    CallHandler(e, nID, 0, 0, pExtra);
    return !ui->m_bContinueRouting;
  }
  // An AfxSig_bw handler that returns FALSE leaves the command unhandled; AfxSig_vv and AfxSig_vw
  // always count as handled.
  return CallHandler(e, nID, 0, 0, pExtra) != 0;
}


void CCmdUI::Enable(BOOL bOn) {
  m_bEnabled = bOn;
  m_bEnableChanged = TRUE;
}
void CCmdUI::SetCheck(int nCheck) {
  m_nCheck = nCheck;
  m_bCheckChanged = TRUE;
}
void CCmdUI::SetText(const char* lpszText) {
  m_strText = lpszText ? lpszText : "";
  m_bTextChanged = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!pTarget) return FALSE;
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  // Tests whether Enable was called, not whether a handler ran: one that only calls SetCheck still
  // gets its enabled state from the lookup below.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    // Passing info makes this a lookup only, so the command itself does not run.
    BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(hasHandler);
  }
  return handled;
}
