/*
 * Converts text between std::string and the line edit's QString; writes to a deleted box are
 * ignored.
 */
#include "ui/QtTextBox.h"

#include "ui/mdl_Toolkit.h"

std::string QtTextBox::Text() const { return box_ ? FromQ(box_->text()) : std::string(); }

void QtTextBox::SetText(const std::string& text) {
    if (box_) box_->setText(ToQ(text));
}
