/*
 * Lets a test run code that works on a check box or a combo box without any window. Each fake
 * keeps its whole state in plain members, so what a storage class sets through the base interface
 * can be read straight back.
 */
#pragma once

#include <string>
#include <vector>

#include "app/CheckBoxControl.h"
#include "app/ComboBoxControl.h"

// In-memory stand-ins for the controls the storage classes work on.

class FakeCheckBox : public CheckBoxControl {
public:
    explicit FakeCheckBox(int state = 0) : state_(state) {}
    int Value() const override { return state_; }
    void SetValue(int state) override { state_ = state; }

private:
    int state_;
};

class FakeComboBox : public ComboBoxControl {
public:
    FakeComboBox() = default;
    explicit FakeComboBox(std::vector<std::string> items, std::string text = {})
        : text_(std::move(text)), items_(std::move(items)) {}

    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    int Count() const override { return static_cast<int>(items_.size()); }
    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it just as for
    // one past the end.
    std::string Item(int index) const override { return items_.at(static_cast<std::size_t>(index)); }
    void AddItem(const std::string& text) override { items_.push_back(text); }
    void InsertItem(int index, const std::string& text) override {
        // An index equal to Count() appends, as begin() plus the size is the end position.
        items_.insert(items_.begin() + index, text);
    }
    void RemoveItem(int index) override { items_.erase(items_.begin() + index); }

    const std::vector<std::string>& Items() const { return items_; }

private:
    std::string text_;
    std::vector<std::string> items_;
};
