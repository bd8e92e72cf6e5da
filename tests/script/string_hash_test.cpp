// The intern hash computed four bytes at a time equals h = h * 33 + c over
// the bytes as signed characters, for every length and byte value.
#include <gtest/gtest.h>

#include <string>

#include "script/string_object.h"

TEST(StringHash, MatchesTheBytewiseDefinition) {
    uint32_t rng = 99;
    for (int length = 0; length < 70; ++length) {
        for (int trial = 0; trial < 20; ++trial) {
            std::string text(size_t(length), '\0');
            for (char& c : text) {
                rng = rng * 1664525u + 1013904223u;
                c = char(rng >> 24);  // all 256 byte values, the high ones negative as signed
            }
            uint32_t expected = 0;
            for (char c : text) expected = expected * 33u + uint32_t(int32_t(static_cast<signed char>(c)));
            EXPECT_EQ(gmStringObject::HashText(text.data(), length), expected) << "length " << length;
        }
    }
}

TEST(StringHash, JoiningHashesEqualsHashingTheJoinedText) {
    const char* texts[] = {"", "a", "xy", "hello", "\xe9\xfc\x80\xff", "0123456789abcdefghijklmnopqrstuvwxyz!"};
    for (const char* head : texts) {
        for (const char* tail : texts) {
            const std::string h(head), t(tail), joined = h + t;
            EXPECT_EQ(gmStringObject::HashJoin(gmStringObject::HashText(h.data(), int(h.size())), int(t.size()),
                                               gmStringObject::HashText(t.data(), int(t.size()))),
                      gmStringObject::HashText(joined.data(), int(joined.size())))
                << "'" << h << "' + '" << t << "'";
        }
    }
    // Long tails exercise the power by squaring.
    const std::string head(37, 'q'), tail(1000, '\x91');
    const std::string joined = head + tail;
    EXPECT_EQ(gmStringObject::HashJoin(gmStringObject::HashText(head.data(), 37), 1000,
                                       gmStringObject::HashText(tail.data(), 1000)),
              gmStringObject::HashText(joined.data(), int(joined.size())));
}
