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
