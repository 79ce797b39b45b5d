#pragma once

// A three-state check box as the core sees it: 0 unticked, 1 ticked, 2 grayed.
class CheckBoxControl {
public:
    virtual ~CheckBoxControl() = default;
    virtual int Value() const = 0;
    virtual void SetValue(int state) = 0;
};
