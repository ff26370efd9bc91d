// Windows of the library's classes in the place of a template's
// placeholder control.
#include <QLayout>
#include <QWidget>

#include "VoDivUze3/SpectrumCtrl.h"

namespace vkc {

CWnd* ReplaceDlgItemWith(CWnd* dialog, int id, int minWidth, int minHeight,
                         const std::function<CWnd*(const RECT&)>& create)
{
  CWnd* placeholder = dialog ? dialog->GetDlgItem(id) : nullptr;
  auto* old = placeholder ? static_cast<QWidget*>(placeholder->GetWidget()) : nullptr;
  auto* host = dialog ? static_cast<QWidget*>(dialog->GetWidget()) : nullptr;
  if (!old || !host || !create)
    return nullptr;
  const QRect g = old->geometry();
  RECT r{g.left(), g.top(), g.left() + std::max(g.width(), minWidth), g.top() + std::max(g.height(), minHeight)};
  // the placeholder stays, hidden and without id, and goes with the dialog
  placeholder->SetDlgCtrlID(0xFFFF);
  CWnd* made = create(r);
  if (!made) {
    placeholder->SetDlgCtrlID(id);
    return nullptr;
  }
  auto* w = static_cast<QWidget*>(made->GetWidget());
  w->setMinimumSize(minWidth, minHeight);
  if (QLayout* layout = host->layout())
    layout->replaceWidget(old, w, Qt::FindChildrenRecursively);
  old->hide();
  return made;
}

CWnd* ReplaceDlgItemByClass(CWnd* dialog, int id, const char* className, int minWidth, int minHeight)
{
  CWnd* made = ReplaceDlgItemWith(dialog, id, minWidth, minHeight, [&](const RECT& r) {
    return CreateVkcWindow(className, WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, dialog, UINT(id));
  });
  // the new window is deleted with its window, as template controls are
  if (made)
    made->m_bTemporary = true;
  return made;
}

}  // namespace vkc
