/*
 * Checks that one open folder handle lists its folder completely each time it is asked: in a row,
 * from eight threads at once, and after being moved. MakeManyFiles fills a folder and returns the
 * names in the order the listings must show, so a test compares them directly with what NamesOf
 * takes from the entries. The last test removes a tree with such folders in it and expects nothing
 * left. An error is returned as a number, with 0 for success, and the entries come back through
 * the argument.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/FolderHandle.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> NamesOf(const std::vector<FolderEntry>& entries) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// Long names, so the folder takes several reads of the listing buffer.
std::vector<std::string> MakeManyFiles(const TempDir& temp, const std::string& folder, int count) {
    std::vector<std::string> names;
    // The number is padded to five digits so that creation order is also name order: 7 gives
    // "00007", which sorts before "00010". Without the padding "10" would sort before "7" and the
    // comparisons would fail.
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%05d", i);
        names.push_back(std::string(name) + std::string(100, 'x'));
        temp.WriteFile(folder + "/" + names.back(), "");
    }
    return names;
}

// The first listing reads through the handle's own description; every
// later one must still start at the top and see what changed meanwhile.
TEST(FolderHandleListingTest, EveryListingOfOneHandleSeesTheWholeFolder) {
    TempDir temp;
    std::vector<std::string> names = MakeManyFiles(temp, "d", 600);
    FolderHandle folder;
    ASSERT_EQ(FolderHandle::OpenPath(temp / "d", folder), 0);
    std::vector<FolderEntry> entries;
    ASSERT_EQ(folder.ReadEntries(entries), 0);
    EXPECT_EQ(NamesOf(entries), names);
    ASSERT_EQ(folder.ReadEntries(entries), 0);
    EXPECT_EQ(NamesOf(entries), names);

    temp.WriteFile("d/zz-new", "");
    // "zz-new" sorts after names that begin with a digit, so appending it keeps the expected list
    // in order.
    names.push_back("zz-new");
    ASSERT_EQ(folder.ReadEntries(entries), 0);
    EXPECT_EQ(NamesOf(entries), names);
}

TEST(FolderHandleListingTest, ListingsAtTheSameTimeEachSeeTheWholeFolder) {
    TempDir temp;
    const std::vector<std::string> names = MakeManyFiles(temp, "d", 600);
    FolderHandle folder;
    ASSERT_EQ(FolderHandle::OpenPath(temp / "d", folder), 0);
    std::vector<std::vector<FolderEntry>> listings(8);
    // Starting at -1 makes a thread that never stored a result count as a failure. Both vectors
    // have their full size before the threads start, so each thread writes its own element and
    // nothing is reallocated.
    std::vector<int> errors(listings.size(), -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < listings.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] { errors[i] = folder.ReadEntries(listings[i]); });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < listings.size(); ++i) {
        EXPECT_EQ(errors[i], 0) << "listing " << i;
        EXPECT_EQ(NamesOf(listings[i]), names) << "listing " << i;
    }
}

// A handle moved into another keeps what it knows of its description.
TEST(FolderHandleListingTest, AMovedHandleListsTheWholeFolderAgain) {
    TempDir temp;
    const std::vector<std::string> names = MakeManyFiles(temp, "d", 600);
    FolderHandle first;
    ASSERT_EQ(FolderHandle::OpenPath(temp / "d", first), 0);
    std::vector<FolderEntry> entries;
    ASSERT_EQ(first.ReadEntries(entries), 0);
    FolderHandle moved(std::move(first));
    ASSERT_EQ(moved.ReadEntries(entries), 0);
    EXPECT_EQ(NamesOf(entries), names);
    FolderHandle assigned;
    assigned = std::move(moved);
    ASSERT_EQ(assigned.ReadEntries(entries), 0);
    EXPECT_EQ(NamesOf(entries), names);
}

// Removing a tree lists each folder through the descriptor it opened.
TEST(FolderHandleListingTest, RemovesATreeWhoseFoldersTakeSeveralReads) {
    TempDir temp;
    MakeManyFiles(temp, "t", 600);
    MakeManyFiles(temp, "t/sub", 600);
    temp.MakeDir("t/sub/empty");
    FolderHandle root;
    ASSERT_EQ(FolderHandle::OpenPath(temp.Path(), root), 0);
    ASSERT_EQ(root.RemoveTree("t"), 0);
    std::vector<FolderEntry> entries;
    ASSERT_EQ(root.ReadEntries(entries), 0);
    // The handle is open on the temporary folder itself, where "t" was the sole entry, so an empty
    // listing proves the whole tree went.
    EXPECT_TRUE(entries.empty());
}

}  // namespace
