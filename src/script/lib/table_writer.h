#pragma once
// table_writer.h - writes a table as a script that defines it again: running
// the file assigns the table to the global g_fileData. The engine and the gm
// tool both offer it as "SaveTableToFile".
class gmMachine;
class gmTableObject;

// The text goes to a new file beside the target, renamed over it once all of
// it is on disk (devices and pipes are written in place). Returns false and
// prints nothing when the file cannot be made or written; the previous file
// then stays as it was.
bool gmSaveTableToFile(gmMachine* a_machine, gmTableObject* a_table, const char* a_path);
