#pragma once

#include <string>

// Where message boxes go. The GUI installs one over its toolkit; tests
// install a scripted one. Styles and answers are the numbers used
// throughout the program (buttons 0/1/4 plus icon 16/32/48/64; answers
// 1 OK, 2 Cancel, 6 Yes, 7 No).
class MessageBoxBackend {
public:
    virtual ~MessageBoxBackend() = default;
    virtual int Show(int style, const std::string& prompt, const std::string& title) = 0;
};
