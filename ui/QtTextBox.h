#pragma once

#include <QLineEdit>
#include <QPointer>

#include "app/TextBoxControl.h"

// The core's text box over a QLineEdit. A box that has gone reads as empty.
class QtTextBox : public TextBoxControl {
public:
    explicit QtTextBox(QLineEdit* box) : box_(box) {}
    std::string Text() const override;
    void SetText(const std::string& text) override;

private:
    QPointer<QLineEdit> box_;
};
