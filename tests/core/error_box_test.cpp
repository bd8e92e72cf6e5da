#include "core/error_box.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CaptureSink {
    CaptureSink() {
        m_old = velm::SetErrorBoxSink([this](const std::string& c, const std::string& t) {
            ++calls;
            caption = c;
            text = t;
        });
    }
    ~CaptureSink() { velm::SetErrorBoxSink(m_old); }
    int calls = 0;
    std::string caption, text;
    velm::ErrorBoxSink m_old;
};

TEST(ShowErrorBox, FormatsIntoTheSink) {
    CaptureSink sink;
    velm::ShowErrorBox("FMOD Error", "Error 0x%X, %s", 0x2Au, "result");
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.caption, "FMOD Error");
    EXPECT_EQ(sink.text, "Error 0x2A, result");
}

TEST(ShowErrorBox, CutsLongTextTo254Characters) {
    CaptureSink sink;
    std::string log(1000, 'e');
    velm::ShowErrorBox("Shader Compile Error", "%s", log.c_str());
    EXPECT_EQ(sink.text, std::string(254, 'e'));
}

TEST(ShowErrorBox, NullFormatDoesNothing) {
    CaptureSink sink;
    velm::ShowErrorBox("GM Compile Error", nullptr);
    EXPECT_EQ(sink.calls, 0);
}

}  // namespace
