#include "afx/DialogPlacement.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <algorithm>

#include "afx/WndQt.h"

void AfxPlaceDialogControls(CWnd* dialog)
{
  QWidget* w = dialog ? lxafx::WidgetOf(dialog) : nullptr;
  if (!w) return;
  if (QLayout* layout = w->layout()) {
    layout->activate();  // the controls take their places once
    layout->setEnabled(false);
  }
}

void AfxSetStaticWordWrap(CWnd* staticText, bool wrap)
{
  if (auto* label = qobject_cast<QLabel*>(staticText ? lxafx::WidgetOf(staticText) : nullptr))
    label->setWordWrap(wrap);
}

RECT AfxMeasureWrappedText(const CWnd* wnd, const char* text, int width)
{
  QWidget* w = wnd ? lxafx::WidgetOf(wnd) : nullptr;
  const QFontMetrics metrics = w ? w->fontMetrics() : QFontMetrics(QFont());
  const QRect r = metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000),
                                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                       QString::fromUtf8(text ? text : ""));
  return RECT{0, 0, r.width(), r.height()};
}
