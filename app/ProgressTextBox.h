#pragma once

#include <string>

// The box a running copy job writes each path into. After every update the
// job calls ProcessPendingEvents so the user interface stays live and an
// abort click can reach the job.
class ProgressTextBox {
public:
    virtual ~ProgressTextBox() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void ProcessPendingEvents() = 0;
};
