#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/MessageBoxBackend.h"

// Records every message box and answers from a queue. With the queue empty
// it answers with the default button of the style (OK or Yes, or No and
// Cancel with DefaultButton2). Installs itself
// on construction and restores the previous backend when destroyed.
class ScriptedMessageBoxBackend : public MessageBoxBackend {
public:
    struct Box {
        int style;
        std::string prompt;
        std::string title;
    };

    ScriptedMessageBoxBackend();
    ~ScriptedMessageBoxBackend() override;
    ScriptedMessageBoxBackend(const ScriptedMessageBoxBackend&) = delete;
    ScriptedMessageBoxBackend& operator=(const ScriptedMessageBoxBackend&) = delete;

    int Show(int style, const std::string& prompt, const std::string& title) override;

    void QueueAnswer(int answer) { answers_.push_back(answer); }
    const std::vector<Box>& Boxes() const { return boxes_; }
    void ClearBoxes() { boxes_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<Box> boxes_;
    MessageBoxBackend* previous_;
};
