#pragma once

#include <QComboBox>
#include <QPointer>

#include "app/ComboBoxControl.h"

// The core's combo box over a QComboBox. SetText on an editable box sets
// its edit text; on a drop-down list it selects the item with exactly that
// text, or clears the selection when there is none.
class QtComboBox : public ComboBoxControl {
public:
    explicit QtComboBox(QComboBox* box) : box_(box) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;
    int Count() const override;
    std::string Item(int index) const override;
    void AddItem(const std::string& text) override;
    void InsertItem(int index, const std::string& text) override;
    void RemoveItem(int index) override;

private:
    QPointer<QComboBox> box_;
};
