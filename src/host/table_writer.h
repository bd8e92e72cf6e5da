#pragma once
// Writes a table as a script that defines it again: running the file assigns
// the table to the global g_fileData. Needs only the script runtime, so the
// gm tool offers it too.
class gmMachine;
class gmTableObject;

namespace velm {

// Returns false, writing and printing nothing, when the file cannot be opened.
bool SaveTableToFile(gmMachine* machine, gmTableObject* table, const char* path);

}  // namespace velm
