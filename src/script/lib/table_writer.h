#pragma once
// table_writer.h - writes a table as a script that defines it again: running
// the file assigns the table to the global g_fileData. The engine and the gm
// tool both offer it as "SaveTableToFile".
class gmMachine;
class gmTableObject;

// Returns false, writing and printing nothing, when the file cannot be opened.
bool gmSaveTableToFile(gmMachine* a_machine, gmTableObject* a_table, const char* a_path);
