// system_lib.h - the "system" library (commands, script files, files and
// folders, wall-clock time) and its three types "file", "fileFind" and
// "fileInfo", on the POSIX file-system calls. Paths may use either separator.
#pragma once

class gmMachine;

// Registers the "system" table, then the types "file", "fileFind" and
// "fileInfo" (the next three user type ids: 9, 10, 11 in the engine's order).
void gmRegisterSystemLibrary(gmMachine* a_machine);
