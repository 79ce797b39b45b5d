/*
 * Folds A to Z by byte arithmetic on a copy; equality compares sizes first, since folding never
 * changes the length.
 */
#include "app/TextCase.h"

std::string LowerCaseText(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

bool EqualsIgnoringCase(const std::string& left, const std::string& right) {
    return left.size() == right.size() && LowerCaseText(left) == LowerCaseText(right);
}
