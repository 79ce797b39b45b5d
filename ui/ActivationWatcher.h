#pragma once

#include <functional>

#include <QObject>

// Calls a window's activate handler when the window is shown and whenever
// it becomes the active window again (after a dialog or message box
// closes). Handlers that must run once guard themselves with a flag, as the
// activation comes often; on platforms without window activation (offscreen
// tests) the showing alone still raises it.
class ActivationWatcher : public QObject {
public:
    ActivationWatcher(QWidget* window, std::function<void()> onActivate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onActivate_;
};
