#pragma once
// The shared modal error message: sound system errors, shader and script
// compile errors. Where it goes is replaceable so tools and tests never block
// on it, and it says whether it waited: a caller that asks the user to fix a
// file and close the box tries again only after a box that really waited.
#include <functional>
#include <string>

namespace velm {

// Receives the caption and the already formatted text (at most 254 characters).
using ErrorBoxSink = std::function<void(const std::string& caption, const std::string& text)>;

// Formats with printf rules into 255 bytes and hands the result to the sink.
// Returns true when the box waited for the user to close it, false when it
// could only report. A null format does nothing and returns false.
bool ShowErrorBox(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces the sink; an empty function restores the default. `modal` says
// whether the sink stands for a box that waits for the user (a test's sink
// may play the user who fixes a file). Returns the old sink; its modality is
// the caller's to pass again when restoring it.
ErrorBoxSink SetErrorBoxSink(ErrorBoxSink sink, bool modal = false);

// The default: caption and text to stderr, then a modal box with zenity or
// xmessage when a display and one of them are there. True when such a box
// was shown and closed.
bool DefaultErrorBox(const std::string& caption, const std::string& text);

// The engine is ending: an open default box closes at once (its tool is
// ended) and later ones go to stderr only, so no box can hold the end back.
// Safe from a signal handler.
void CloseErrorBoxes();

}  // namespace velm
