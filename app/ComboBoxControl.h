#pragma once

#include <string>

// A combo box as the core sees it: its text and its ordered list of items
// (0-based indices). ui/ implements it over QComboBox.
class ComboBoxControl {
public:
    virtual ~ComboBoxControl() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual int Count() const = 0;
    virtual std::string Item(int index) const = 0;
    virtual void AddItem(const std::string& text) = 0;  // at the end
    virtual void InsertItem(int index, const std::string& text) = 0;
    virtual void RemoveItem(int index) = 0;
};
