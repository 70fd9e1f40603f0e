/*
 * Tests TMemoryBuffer as a byte queue. Append adds bytes at the end, and Consume drops them from
 * the front. Data(i) and IndexOf count from the oldest byte still held. A zero or negative length
 * changes nothing, and an index outside the held bytes gives null.
 */
#include "MemoryBuffer.h"

#include <gtest/gtest.h>

namespace {
// Reads through Data(i) one byte at a time, so the check covers Data's indexing, embedded zero
// bytes included.
QByteArray Contents(const TMemoryBuffer& buffer) {
    QByteArray out;
    for (int i = 0; i < buffer.Size(); ++i)
        out.append(char(*buffer.Data(i)));
    return out;
}
} // namespace

TEST(MemoryBuffer, QueuesBytesOldestFirst) {
    TMemoryBuffer buffer;
    buffer.Append("abc", 3);
    buffer.Append("xyz", 0);
    buffer.Append("xyz", -1);
    buffer.Append("de\0f", 4);
    EXPECT_EQ(buffer.Size(), 7);
    EXPECT_EQ(Contents(buffer), QByteArray("abcde\0f", 7));
    EXPECT_EQ(buffer.IndexOf('d'), 3);
    // The zero byte is found at index 5, which shows Append takes its length from the call rather
    // than stopping at a NUL.
    EXPECT_EQ(buffer.IndexOf(0), 5);
    EXPECT_EQ(buffer.IndexOf('z'), -1);
    buffer.Consume(2);
    EXPECT_EQ(Contents(buffer), QByteArray("cde\0f", 5));
    // After two bytes are consumed, 'd' moves from index 3 to index 1.
    EXPECT_EQ(buffer.IndexOf('d'), 1);
    buffer.Consume(0);
    EXPECT_EQ(buffer.Size(), 5);
}

TEST(MemoryBuffer, ConsumingAllOrMoreEmptiesIt) {
    struct Case {
        int consume;
        int left;
    };
    // Consuming more than is held empties the buffer. A negative count, such as -2, leaves all 4
    // bytes.
    const Case cases[] = {{3, 1}, {4, 0}, {5, 0}, {1000, 0}, {-2, 4}};
    for (const Case& c : cases) {
        TMemoryBuffer buffer;
        buffer.Append("1234", 4);
        buffer.Consume(c.consume);
        EXPECT_EQ(buffer.Size(), c.left) << c.consume;
    }
}

TEST(MemoryBuffer, DataOutsideTheBufferedBytesIsNull) {
    TMemoryBuffer buffer;
    EXPECT_EQ(buffer.Data(0), nullptr);
    EXPECT_EQ(buffer.IndexOf('a'), -1);
    buffer.Append("ab", 2);
    ASSERT_NE(buffer.Data(1), nullptr);
    EXPECT_EQ(*buffer.Data(1), 'b');
    EXPECT_EQ(buffer.Data(2), nullptr);
    EXPECT_EQ(buffer.Data(-1), nullptr);
    // An index far beyond the two held bytes is also null.
    EXPECT_EQ(buffer.Data(1 << 30), nullptr);
    buffer.Clear();
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.Data(0), nullptr);
}
