// Captions are cut to a length X accepts, never inside a UTF-8 sequence.
#include <gtest/gtest.h>

#include <string>

#include "platform/window.h"

using velm::Window;

TEST(WindowCaption, LongCaptionsAreCutAtACharacterBoundary) {
    const size_t max = Window::kMaxCaptionBytes;
    EXPECT_EQ(Window::CutCaption("velm"), "velm");
    EXPECT_EQ(Window::CutCaption(std::string(max, 'a')).size(), max);
    EXPECT_EQ(Window::CutCaption(std::string(16 << 20, 'a')), std::string(max, 'a'));
    // A two-byte character straddling the limit goes whole.
    const std::string straddle = std::string(max - 1, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(Window::CutCaption(straddle), std::string(max - 1, 'a'));
    // One that ends exactly at the limit stays.
    const std::string fits = std::string(max - 2, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(Window::CutCaption(fits), std::string(max - 2, 'a') + "\xC3\xA9");
    // A four-byte character cut after its second byte.
    const std::string four = std::string(max - 2, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(Window::CutCaption(four), std::string(max - 2, 'a'));
}
