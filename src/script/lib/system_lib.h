// system_lib.h - the "system" library (commands, script files, files and
// folders, wall-clock time) and its three types "file", "fileFind" and
// "fileInfo", on the POSIX file-system calls.
//
// How the Windows-shaped interface maps onto POSIX:
//   paths        either separator; backslashes become slashes
//   FileFind*    the folder's entries read at the first call, matched with
//                * and ? only (case-sensitive; "*.*" means every name) and
//                handed out in byte order of their names, . and .. included;
//                a folder's size is 0
//   attributes   'd' folder, 'a' regular file, 'r' owner may not write,
//                'h' name starting with a dot (not . or ..), 's' device,
//                pipe or socket, 'c' never
//   FileInfo     creation time is the birth time where the file system keeps
//                one, else the last status change
//   FileExists, FileInfo, file.Open for reading: a folder is not a file
//   Exec         the command's exit code; -1 when it could not run or was
//                killed by a signal
//   DoFile / SaveTableToFile  go through the machine's m_runScriptFile and
//                m_saveTableToFile hooks (gmEmbedderHooks), which the embedder sets
#pragma once

class gmMachine;

// Registers the "system" table, then the types "file", "fileFind" and
// "fileInfo" (the next three user type ids: 9, 10, 11 in the engine's order).
void gmRegisterSystemLibrary(gmMachine* a_machine);
