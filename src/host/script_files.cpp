#include "host/script_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/error_box.h"
#include "script/machine.h"

namespace velm {

char* ReadWholeFile(const char* path, size_t* outLength) {
    // A folder opens on some systems but has no length to read.
    struct stat info;
    if (stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    char* buffer = new char[size_t(length) + 1];
    size_t got = std::fread(buffer, 1, size_t(length), f);
    std::fclose(f);
    buffer[got] = 0;
    if (outLength) *outLength = got;
    return buffer;
}

int RunScriptFile(gmMachine* machine, const char* path, bool byteCode) {
    if (byteCode) {
        size_t length = 0;
        char* bytes = ReadWholeFile(path, &length);
        // A missing file runs nothing; a rejected one is reported by the loader.
        if (!bytes) return 0;
        int id = 0;
        bool ok = machine->RunLibrary(reinterpret_cast<const uint8_t*>(bytes), length, &id);
        delete[] bytes;
        return ok ? id : 0;
    }

    char* text = ReadWholeFile(path);
    if (!text) return 0;
    for (;;) {
        if (machine->GetDebugMode()) machine->AddSource(text, path);
        if (machine->CheckText(text) == 0) break;
        delete[] text;
        bool waited = false;
        if (!machine->GetLog().empty() && !machine->GetLog()[0].empty())
            waited = ShowErrorBox("GM Compile Error", "'%s': %s\n", path, machine->GetLog()[0].c_str());
        machine->ClearLog();
        // The user fixes the script on disk and closes the box: try again. A
        // box that could not wait gave nobody that chance, and trying again
        // would spin: the file is not loaded.
        if (!waited) return 0;
        text = ReadWholeFile(path);
        if (!text) return 0;
    }
    std::printf("Compiled '%s'\n", path);
    int id = 0;
    machine->RunText(text, &id, true, nullptr, path);
    delete[] text;
    return id;
}

}  // namespace velm
