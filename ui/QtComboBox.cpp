/*
 * Passes the core's list calls to a QComboBox, converting the text both ways; once the box is
 * deleted, reads give empty or 0 and changes do nothing.
 */
#include "ui/QtComboBox.h"

#include "ui/mdl_Toolkit.h"

std::string QtComboBox::Text() const { return box_ ? FromQ(box_->currentText()) : std::string(); }

void QtComboBox::SetText(const std::string& text) {
    if (!box_) return;
    const QString wanted = ToQ(text);
    if (box_->isEditable()) {
        box_->setEditText(wanted);
    } else {
        // findText gives -1 when nothing matches, and index -1 clears the selection.
        box_->setCurrentIndex(box_->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

int QtComboBox::Count() const { return box_ ? box_->count() : 0; }

std::string QtComboBox::Item(int index) const {
    return box_ && index >= 0 && index < box_->count() ? FromQ(box_->itemText(index)) : std::string();
}

void QtComboBox::AddItem(const std::string& text) {
    if (box_) box_->addItem(ToQ(text));
}

void QtComboBox::InsertItem(int index, const std::string& text) {
    // Qt itself limits the index: too high appends, negative inserts at the front.
    if (box_) box_->insertItem(index, ToQ(text));
}

void QtComboBox::RemoveItem(int index) {
    if (box_ && index >= 0 && index < box_->count()) box_->removeItem(index);
}
