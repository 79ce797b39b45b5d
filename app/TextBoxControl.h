#pragma once

#include <string>

// A text box as the core sees it; ui/ implements it over a Qt widget.
class TextBoxControl {
public:
    virtual ~TextBoxControl() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};
