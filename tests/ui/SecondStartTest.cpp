// A second start of the window knocks at the running instance, which comes
// to the front, restored when it was minimised.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <QWidget>
#include <gtest/gtest.h>

#include "support/ScopedDataHome.h"
#include "support/TempDir.h"
#include "UiTestSupport.h"
#include "app/InstanceSocket.h"
#include "startup/Main.h"

using namespace ui_test;

namespace {

// Checks, within one process, the knock that a second start sends through a Unix domain socket.
// Each test first points XDG_RUNTIME_DIR at a temporary folder, so the socket path lies there and
// no instance in real use is reached. The first test ties a listening InstanceSocket to a window
// with WatchSecondStarts and uses WaitUntil, which lets Qt events run in steps of 10 ms, to see
// the window change. The second test works without a window and looks only at what Notify returns.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (condition()) return true;
        Wait(10);
    }
    return condition();
}

TEST(SecondStartTest, RunningWindowComesToTheFrontRestored) {
    TempDir temp;
    ScopedFolderVariable runtime("XDG_RUNTIME_DIR", temp.MakeDir("run"));
    QWidget window;
    window.resize(300, 50);
    ShowAndWait(&window);
    window.showMinimized();
    // Without this wait the window might not be minimised yet, and the later check for a restored
    // window would pass without any knock.
    ASSERT_TRUE(WaitUntil([&] { return window.isMinimized(); }));
    InstanceSocket channel;
    ASSERT_TRUE(channel.Listen(InstanceSocketPath()));
    WatchSecondStarts(channel, &window);

    EXPECT_TRUE(InstanceSocket::Notify(InstanceSocketPath()));
    EXPECT_TRUE(WaitUntil([&] { return !window.isMinimized(); })) << "the knock did not restore the window";
    EXPECT_TRUE(window.isVisible());
}

// Nothing but a socket of this user is knocked at.
TEST(SecondStartTest, NoKnockWithoutTheRunningInstancesSocket) {
    TempDir temp;
    ScopedFolderVariable runtime("XDG_RUNTIME_DIR", temp.MakeDir("run"));
    EXPECT_FALSE(InstanceSocket::Notify(InstanceSocketPath())) << "no socket there";
    // Cuts the file name out of the full path, so the plain file lies exactly where the socket is
    // expected.
    temp.WriteFile("run/" + InstanceSocketPath().substr(InstanceSocketPath().rfind('/') + 1), "a file");
    EXPECT_FALSE(InstanceSocket::Notify(InstanceSocketPath())) << "a file under the socket's name";
    // bind fails on a path that already exists, so the plain file has to go first.
    std::filesystem::remove(InstanceSocketPath());
    // A socket an ended instance left behind is replaced by the next one.
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, InstanceSocketPath().c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind creates the socket file and close does not remove it, which leaves a path that
        // nobody answers.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    EXPECT_FALSE(InstanceSocket::Notify(InstanceSocketPath())) << "nobody listens there";
    InstanceSocket next;
    EXPECT_TRUE(next.Listen(InstanceSocketPath()));
    EXPECT_TRUE(InstanceSocket::Notify(InstanceSocketPath()));
    // Only the last knock counts, as the earlier ones found no listener.
    EXPECT_EQ(next.AcceptCalls(), 1);
}

}  // namespace
