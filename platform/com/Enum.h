// IEnumVARIANT over a set of values taken when the enumerator is made: a
// later change of the collection does not change what an older enumerator
// gives. Disconnected, it answers RPC_E_DISCONNECTED.
#pragma once

#include <atomic>
#include <vector>

#include "com/Unknown.h"

class CEnumVariant final : public IEnumVARIANT {
public:
  explicit CEnumVariant(std::vector<VARIANT> items, size_t position = 0)
      : m_items(std::move(items)), m_pos(position)
  {
  }
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override;
  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumVARIANT** copy) override;

  void Disconnect() { m_disconnected = true; }
  bool IsDisconnected() const { return m_disconnected; }
  size_t Size() const { return m_items.size(); }

private:
  ~CEnumVariant() override = default;
  std::vector<VARIANT> m_items;
  size_t m_pos;
  std::atomic<ULONG> m_refs{1};
  std::atomic<bool> m_disconnected{false};
};
