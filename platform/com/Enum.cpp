/*
 * Walks a private list of values with one cursor, which Next and Skip advance, Reset rewinds and
 * Clone copies into an independent enumerator.
 */
#include "com/Enum.h"

HRESULT CEnumVariant::QueryInterface(REFIID iid, void** object)
{
  if (!object)
    return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) {
    *object = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CEnumVariant::Release()
{
  // The count is kept in n because no member may be read after the delete.
  ULONG n = --m_refs;
  if (n == 0)
    delete this;
  return n;
}

HRESULT CEnumVariant::Next(ULONG count, VARIANT* items, ULONG* fetched)
{
  if (fetched)
    *fetched = 0;
  if (m_disconnected)
    return RPC_E_DISCONNECTED;
  if (count && !items)
    return E_POINTER;
  ULONG got = 0;
  // With 5 items and the cursor at 3, asking for 4 copies 2 and gives S_FALSE.
  while (got < count && m_pos < m_items.size()) {
    VariantCopy(&items[got], &m_items[m_pos]);
    ++got;
    ++m_pos;
  }
  if (fetched)
    *fetched = got;
  return got == count ? S_OK : S_FALSE;
}

HRESULT CEnumVariant::Skip(ULONG count)
{
  if (m_disconnected)
    return RPC_E_DISCONNECTED;
  size_t left = m_items.size() - m_pos;
  // Skipping exactly what is left still gives S_OK.
  if (count > left) {
    m_pos = m_items.size();
    return S_FALSE;
  }
  m_pos += count;
  return S_OK;
}

HRESULT CEnumVariant::Reset()
{
  if (m_disconnected)
    return RPC_E_DISCONNECTED;
  m_pos = 0;
  return S_OK;
}

HRESULT CEnumVariant::Clone(IEnumVARIANT** copy)
{
  if (!copy)
    return E_POINTER;
  *copy = nullptr;
  if (m_disconnected)
    return RPC_E_DISCONNECTED;
  *copy = new CEnumVariant(m_items, m_pos);
  // The copy's one reference is the caller's; disconnecting this enumerator later does not reach
  // it.
  return S_OK;
}
