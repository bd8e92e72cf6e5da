#pragma once
// The shared modal error message: FMOD errors, shader and script compile
// errors. Where it goes is replaceable so tools and tests never block on it.
#include <functional>
#include <string>

namespace velm {

// Receives the caption and the already formatted text (at most 254 characters).
using ErrorBoxSink = std::function<void(const std::string& caption, const std::string& text)>;

// Formats with printf rules into 255 bytes and hands the result to the sink.
// A null format does nothing.
void ShowErrorBox(const char* caption, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Replaces the sink; an empty function restores the default. Returns the old one.
ErrorBoxSink SetErrorBoxSink(ErrorBoxSink sink);

// The default: caption and text to stderr, then a modal box with zenity or
// xmessage when a display and one of them are there.
void DefaultErrorBox(const std::string& caption, const std::string& text);

}  // namespace velm
