#pragma once

#include <string>

// Desktop notifications through the freedesktop Notifications service on the
// user's session bus. Without a session bus nothing is sent and nothing
// waits: a run from a timer outside any session stays quiet.
class DesktopNotifier {
public:
    // Sends one notification; false when no session bus is there or the
    // service did not take it within a few seconds.
    static bool Notify(const std::string& summary, const std::string& body);

private:
    static bool SessionBusIsNamed();
};
