#pragma once

#include <string>

// Letter-case folding for the program's case-blind comparisons. Only the
// ASCII letters fold; every other byte of UTF-8 text stays as it is, so
// Japanese text compares exactly.
std::string LowerCaseText(const std::string& text);
bool EqualsIgnoringCase(const std::string& left, const std::string& right);
