#include "engine/ChunkedText.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Pieces are an implementation detail: what comes out is exactly what went
// in, whatever sizes the appends had.
TEST(ChunkedTextTest, JoinsAppendsOfEverySizeInOrder) {
    ChunkedText text;
    EXPECT_TRUE(text.Empty());
    EXPECT_EQ(text.Joined(), "");

    std::string expected;
    const std::string line = "/backup/folder/file-name.txt\r\n";
    for (int i = 0; i < 100000; ++i) {  // about 3 MiB: several pieces
        text.Append(line);
        expected += line;
    }
    const std::string large(3u << 20, 'x');  // one append larger than a piece
    text.Append(large);
    expected += large;
    text.Append("\r\n", 2);
    expected += "\r\n";

    EXPECT_EQ(text.Size(), expected.size());
    const std::string joined = text.Joined(10);
    EXPECT_EQ(joined, expected);
    EXPECT_GE(joined.capacity(), expected.size() + 10);

    text.Clear();
    EXPECT_TRUE(text.Empty());
    text.Append("after", 5);
    EXPECT_EQ(text.Joined(), "after");
}

}  // namespace
