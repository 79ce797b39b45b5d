/*
 * Maps the numbers 0, 1 and 2 to check states and back; other numbers untick the box, and a
 * deleted box reads as 0.
 */
#include "ui/QtCheckBox.h"

int QtCheckBox::Value() const {
    if (!box_) return 0;
    switch (box_->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void QtCheckBox::SetValue(int state) {
    if (!box_) return;
    if (state == 2) {
        box_->setTristate(true);
        box_->setCheckState(Qt::PartiallyChecked);
    } else {
        box_->setCheckState(state == 1 ? Qt::Checked : Qt::Unchecked);
    }
}
