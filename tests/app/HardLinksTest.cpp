// The record of a run's shared inodes: who makes the first copy, who waits
// for it, and when a held copy is let go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/HardLinks.h"

namespace {

// A descriptor that refers to something real, as a held copy does.
Descriptor SomeCopy() { return Descriptor(::open("/", O_PATH | O_CLOEXEC)); }

TEST(HardLinksTest, LaterNamesGetTheFirstCopyUntilTheLastNameCame) {
    HardLinks links;
    ASSERT_TRUE(links.Take(1, 7, 3).first);
    links.Finish(1, 7, SomeCopy(), 2, 70);
    for (int name = 2; name <= 3; ++name) {
        const HardLinks::Turn turn = links.Take(1, 7, 3);
        EXPECT_FALSE(turn.first) << name;
        ASSERT_TRUE(turn.copy) << name;
        EXPECT_GE(turn.copy->Get(), 0);
        EXPECT_EQ(turn.device, 2u);
        EXPECT_EQ(turn.inode, 70u);
    }
    // Every name came: the copy is let go, and a name more starts anew.
    EXPECT_TRUE(links.Take(1, 7, 3).first);
    // Another inode, or the same inode number on another device, is its own.
    EXPECT_TRUE(links.Take(2, 7, 2).first);
}

TEST(HardLinksTest, NameThatComesDuringTheFirstCopyWaitsForIt) {
    for (const bool fails : {false, true}) {
        HardLinks links;
        ASSERT_TRUE(links.Take(1, 7, 2).first);
        std::atomic<bool> answered{false};
        auto second = std::async(std::launch::async, [&] {
            HardLinks::Turn turn = links.Take(1, 7, 2);
            answered = true;
            return turn;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(answered) << "no answer before the first copy is done";
        if (fails) {
            links.Abandon(1, 7);
        } else {
            links.Finish(1, 7, SomeCopy(), 2, 70);
        }
        const HardLinks::Turn turn = second.get();
        // A failed first copy is made by the name that waited.
        EXPECT_EQ(turn.first, fails);
        EXPECT_EQ(static_cast<bool>(turn.copy), !fails);
    }
}

TEST(HardLinksTest, CopyBeyondTheDescriptorsKeptIsNotHeld) {
    HardLinks links(1);
    ASSERT_TRUE(links.Take(1, 1, 2).first);
    links.Finish(1, 1, SomeCopy(), 2, 10);
    ASSERT_TRUE(links.Take(1, 2, 2).first);
    links.Finish(1, 2, SomeCopy(), 2, 20);
    // The second inode found no room: its later name is copied again.
    EXPECT_TRUE(links.Take(1, 2, 2).first);
    // The first still is, and once let go it makes room again.
    EXPECT_TRUE(links.Take(1, 1, 2).copy);
    links.Finish(1, 2, SomeCopy(), 2, 21);
    EXPECT_EQ(links.Take(1, 2, 3).inode, 21u);
}

}  // namespace
