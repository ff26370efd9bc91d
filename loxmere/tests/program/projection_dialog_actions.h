// Dialog actions for the map projection's dialogs in program tests.
#pragma once

#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "projection/reproject/ProjectionDialogs.h"

namespace lxtest {

// Map > Convert Projection's dialog: the projection type chosen, then OK.
inline AfxModalAction ConvertProjectionTo(int type)
{
  return [type](CWnd* d) {
    auto* types = static_cast<CComboBox*>(d->GetDlgItem(101));
    ASSERT_NE(types, nullptr);
    ASSERT_TRUE(SelectComboItemData(types, type));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

}  // namespace lxtest
