/*
 * Follows one label and one text box at a time through event filters. SwitchCurrentItem restores
 * the control being left, saves the colours of the new one and moves the filter, after which
 * eventFilter passes events to the handler for that kind. Both kinds share one pair of saved
 * colours and one default font size.
 */
#include "ui/Cls_Effect.h"

#include <QEvent>
#include <QMouseEvent>

#include "ui/Look.h"
#include "ui/mdl_Toolkit.h"

Cls_Effect::Cls_Effect(QObject* parent) : QObject(parent) {}

Cls_Effect::~Cls_Effect() {
    // The QPointers turn null when a control dies first, so only living controls are touched.
    if (lblM_Item_) lblM_Item_->removeEventFilter(this);
    if (txtM_Item_) txtM_Item_->removeEventFilter(this);
    QObject::disconnect(textChanged_);
}

void Cls_Effect::SetLabel(QLabel* LblA_Item, int lngA_FontSize) {
    SwitchCurrentItem(LblA_Item, lblM_Item_, lngA_FontSize);
}

void Cls_Effect::SetTextBox(QLineEdit* TxtA_Item, int lngA_FontSize) {
    QLineEdit* previous = txtM_Item_;
    SwitchCurrentItem(TxtA_Item, txtM_Item_, lngA_FontSize);
    // Naming the same box again keeps its connection; connecting once more would run the lambda
    // twice per change.
    if (previous == txtM_Item_) return;
    QObject::disconnect(textChanged_);
    if (txtM_Item_) {
        textChanged_ = connect(txtM_Item_, &QLineEdit::textChanged, this, [] { ProcessPendingEvents(); });
    }
}

void Cls_Effect::SetHighLightColor(const QColor& lngA_Fore, const QColor& lngA_Back) {
    highLightFore_ = lngA_Fore;
    highLightBack_ = lngA_Back;
    highLight_ = true;
}

void Cls_Effect::BackStyleInit() {
    if (lblM_Item_) Restore(lblM_Item_);
}

template <class Control>
void Cls_Effect::SwitchCurrentItem(Control* item, QPointer<Control>& current, int fontSize) {
    // Sameness goes by object name, not by pointer. The first call for a label therefore only
    // saves its colours, and the highlight appears from the second call on, for example at the
    // next mouse move.
    const bool same = current && item && current->objectName() == item->objectName();
    if (same) {
        HighLight(item);
    } else {
        ProcessPendingEvents();
        if (current) Restore(current);
        ProcessPendingEvents();
        // The -1 passed by SetLabel_LinkClick leaves the default size as it is.
        if (fontSize > 0) defaultFontSize_ = fontSize;
        if (item) {
            savedFore_ = Look::ForeColorOf(item);
            savedBack_ = Look::BackColorOf(item);
        }
    }
    if (current == item) return;
    if (current) current->removeEventFilter(this);
    current = item;
    if (current) current->installEventFilter(this);
}

void Cls_Effect::Restore(QWidget* item) {
    Look::SetFontSize(item, defaultFontSize_);
    // The font size is put back in any case, the colours only once SetHighLightColor has been
    // called.
    if (!highLight_) return;
    Look::SetOpaque(item, false);
    Look::SetForeColor(item, savedFore_);
    QPalette palette = item->palette();
    palette.setColor(QPalette::Window, savedBack_);
    item->setPalette(palette);
}

void Cls_Effect::HighLight(QWidget* item) {
    if (!highLight_) return;
    Look::SetBackColor(item, highLightBack_);
    Look::SetForeColor(item, highLightFore_);
}

bool Cls_Effect::eventFilter(QObject* watched, QEvent* event) {
    if (lblM_Item_ && watched == lblM_Item_) return LabelEvent(event);
    if (txtM_Item_ && watched == txtM_Item_) return TextBoxEvent(txtM_Item_, event);
    return QObject::eventFilter(watched, event);
}

// The window's own handlers still see the press and release; the label only
// shrinks by a point while the button is held.
bool Cls_Effect::LabelEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        Look::SetFontSize(lblM_Item_, Look::FontSize(lblM_Item_) - 1);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Sets the default size instead of adding a point: a label at 9 goes to 8 and back to 9,
        // and repeated presses cannot make it drift.
        Look::SetFontSize(lblM_Item_, defaultFontSize_);
    }
    return false;
}

bool Cls_Effect::TextBoxEvent(QLineEdit* box, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    // Let the box (and the window's handler) see the double-click first, so
    // its own word selection does not replace the whole-text selection.
    QPointer<QLineEdit> guard(box);
    // A direct call to event() bypasses the event filters, so this does not re-enter. The guard
    // turns null if a handler deletes the box, and returning true keeps Qt from delivering the
    // double-click a second time.
    static_cast<QObject*>(box)->event(event);
    if (guard) SelectAllText(guard);
    return true;
}
