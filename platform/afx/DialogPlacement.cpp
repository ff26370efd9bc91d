/*
 * Lets a program take over the placing of a dialog's controls and answers what such code must
 * know: how much room a wrapped text needs and where inside a control its text is drawn. Each
 * function goes from the CWnd to its Qt widget through lxafx::WidgetOf, and where the kind of
 * control matters, qobject_cast decides it. Nothing is stored here: the switched-off layout and
 * the wrap flag live in the widgets themselves. Without a widget the setters do nothing, the
 * getters return false or an empty rectangle, and measuring falls back to the default font.
 */
#include "afx/DialogPlacement.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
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
    // The order matters: a disabled QLayout ignores activate(), so the controls would keep their
    // unarranged geometry. Once disabled it no longer reacts to resizes and cannot move what the
    // dialog's code has placed.
    layout->setEnabled(false);
  }
}

void AfxSetStaticWordWrap(CWnd* staticText, bool wrap)
{
  if (auto* label = qobject_cast<QLabel*>(staticText ? lxafx::WidgetOf(staticText) : nullptr))
    label->setWordWrap(wrap);
}

bool AfxGetStaticWordWrap(const CWnd* staticText)
{
  auto* label = qobject_cast<QLabel*>(staticText ? lxafx::WidgetOf(staticText) : nullptr);
  return label && label->wordWrap();
}

RECT AfxMeasureWrappedText(const CWnd* wnd, const char* text, int width)
{
  QWidget* w = wnd ? lxafx::WidgetOf(wnd) : nullptr;
  const QFontMetrics metrics = w ? w->fontMetrics() : QFontMetrics(QFont());
  // The height of 100000 only gives the lines room to run down; the result is the space really
  // used. A width of zero or less is measured as 1.
  const QRect r = metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000),
                                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                       QString::fromUtf8(text ? text : ""));
  return RECT{0, 0, r.width(), r.height()};
}

RECT AfxGetControlTextRect(const CWnd* control)
{
  QWidget* w = control ? lxafx::WidgetOf(control) : nullptr;
  if (!w) return RECT{0, 0, 0, 0};
  QRect r = w->rect();
  QStyle* style = w->style();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    r = label->contentsRect();
    const int margin = label->margin();
    r.adjust(margin, margin, -margin, -margin);
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    QStyleOptionButton o;
    // initFrom copies what widgets have in common (rectangle, state, font metrics) but not the
    // text, which is set by hand.
    o.initFrom(check);
    o.text = check->text();
    r = style->subElementRect(QStyle::SE_CheckBoxContents, &o, check);
  } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
    QStyleOptionButton o;
    o.initFrom(radio);
    o.text = radio->text();
    r = style->subElementRect(QStyle::SE_RadioButtonContents, &o, radio);
  } else if (auto* button = qobject_cast<QPushButton*>(w)) {
    QStyleOptionButton o;
    o.initFrom(button);
    o.text = button->text();
    r = style->subElementRect(QStyle::SE_PushButtonContents, &o, button);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    // the caption's line, after the frame's corner
    const QFontMetrics metrics = group->fontMetrics();
    r = QRect(0, 0, group->width(), metrics.height());
    r.adjust(metrics.averageCharWidth(), 0, -metrics.averageCharWidth(), 0);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    QStyleOptionFrame o;
    o.initFrom(edit);
    // An edit without a frame gets line width 0, so its contents are not moved in for a border
    // that is not drawn.
    o.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, edit) : 0;
    r = style->subElementRect(QStyle::SE_LineEditContents, &o, edit);
    r = r.marginsRemoved(edit->textMargins());
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    QStyleOptionComboBox o;
    o.initFrom(combo);
    o.editable = combo->isEditable();
    r = style->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, combo);
  } else if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
    QWidget* viewport = area->viewport();
    // The viewport is a child with coordinates of its own, so its corner is mapped into the
    // control's.
    r = QRect(viewport->mapTo(w, QPoint(0, 0)), viewport->size());
  }
  // RECT's right and bottom lie just past the last pixel, while QRect::right() is the last pixel
  // itself: left 3 and width 10 give 13 here, not 12.
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
