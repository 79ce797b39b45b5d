#pragma once

#include <QCheckBox>
#include <QPointer>

#include "app/CheckBoxControl.h"

// The core's three-state check box over a QCheckBox: 0 unticked, 1 ticked,
// 2 grayed (Qt's partially checked). Setting 2 makes the box tristate.
class QtCheckBox : public CheckBoxControl {
public:
    explicit QtCheckBox(QCheckBox* box) : box_(box) {}
    int Value() const override;
    void SetValue(int state) override;

private:
    QPointer<QCheckBox> box_;
};
