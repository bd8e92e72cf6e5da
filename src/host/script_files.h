#pragma once
// Script files: reading whole files and running a script file as a new thread.
#include <cstddef>
#include <string>

class gmMachine;

namespace velm {

// The whole file in a new zero-terminated buffer (free it with delete[]), or
// null when it cannot be opened (outLength is then untouched).
char* ReadWholeFile(const char* path, size_t* outLength = nullptr);

// Runs a script file on a new thread at once; returns its id, 0 when nothing ran.
// From source, compile errors show a "GM Compile Error" box and the file is
// read again until it compiles; when the box cannot wait for the user, one
// report and nothing runs (0).
// With byteCode a file that starts with "gml0" is a compiled library; any
// other text runs as source. A file that cannot run at all (missing, empty,
// cut short, binary that is no library) gives "Cannot run '<path>': <cause>":
// into `failure` when given, else on stderr.
int RunScriptFile(gmMachine* machine, const char* path, bool byteCode, std::string* failure = nullptr);

}  // namespace velm
