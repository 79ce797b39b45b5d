/*
 * Checks a list that keeps the order of adding and finds its items by key, with upper and lower
 * case treated alike. A key that is already there or is missing raises RuntimeError, and a refused
 * add leaves the old item as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/KeyedCollection.h"

namespace {

TEST(KeyedCollectionTest, KeepsOrderAndFindsKeysWithoutRegardToCase) {
    KeyedCollection<std::string> list;
    list.Add("Docs", "Docs");
    list.Add("src", "src");
    EXPECT_TRUE(list.Exists("DOCS"));
    EXPECT_EQ(list.Item("docs"), "Docs");
    EXPECT_EQ(list.KeyAt(1), "src");
    EXPECT_EQ(list.Count(), 2u);
}

TEST(KeyedCollectionTest, DuplicateAddAndMissingLookupAreRuntimeFailures) {
    KeyedCollection<int> list;
    list.Add("Docs", 1);
    try {
        list.Add("docs", 2);
        // Reached if Add did not throw; without it a silently accepted duplicate would get past
        // the catch block unnoticed.
        FAIL() << "duplicate accepted";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.Number(), RuntimeError::KeyAlreadyExists);
    }
    EXPECT_EQ(list.Item("Docs"), 1);
    EXPECT_THROW(list.Item("absent"), RuntimeError);
    EXPECT_THROW(list.Remove("absent"), RuntimeError);
}

TEST(KeyedCollectionTest, RemoveThenAddMovesKeyToEnd) {
    KeyedCollection<int> list;
    list.Add("a", 1);
    list.Add("b", 2);
    list.Add("c", 3);
    list.Remove("A");
    // The key gets no old place back: a, b, c becomes b, c, a.
    list.Add("a", 4);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.KeyAt(0), "b");
    EXPECT_EQ(list.KeyAt(2), "a");
    EXPECT_EQ(list.Item("c"), 3);
}

}  // namespace
