#include "host/script_files.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/data_path.h"
#include "core/error_box.h"
#include "core/path_problem.h"
#include "script/machine.h"

namespace velm {

char* ReadWholeFile(const char* asked, size_t* outLength) {
    const std::string found = DataPath(asked);
    const char* path = found.c_str();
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

namespace {

constexpr char kSignature[4] = {'g', 'm', 'l', '0'};
// Signature, flags and the offsets of the string, source and function tables.
constexpr size_t kHeaderSize = 20;

uint32_t Word(const char* bytes, size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes) + at;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Why a file the loader refused cannot run: its header or a table it names
// lies past the end, or something inside is wrong.
std::string RefusedLibraryCause(const char* bytes, size_t length) {
    if (length < kHeaderSize) return "truncated";
    const uint32_t strings = Word(bytes, 8), source = Word(bytes, 12), functions = Word(bytes, 16);
    if (strings >= length || functions >= length || (source != 0 && source >= length)) return "truncated";
    return "not a valid compiled library (damaged or truncated)";
}

void Report(const char* path, const std::string& cause, std::string* failure) {
    const std::string text = "Cannot run '" + std::string(path) + "': " + cause;
    if (failure) {
        *failure = text;
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

}  // namespace

int RunScriptFile(gmMachine* machine, const char* path, bool byteCode, std::string* failure) {
    if (byteCode) {
        size_t length = 0;
        char* bytes = ReadWholeFile(path, &length);
        if (!bytes) {
            Report(path, UnreadableCause(path), failure);
            return 0;
        }
        const bool library = length >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
        // Text without the signature is script source; it runs as such below.
        if (!library) {
            std::string cause;
            if (length == 0)
                cause = "truncated (the file is empty)";
            else if (length < sizeof kSignature && std::memcmp(bytes, kSignature, length) == 0)
                cause = "truncated";
            else if (std::memchr(bytes, 0, length))
                cause = "not a compiled library";
            delete[] bytes;
            if (!cause.empty()) {
                Report(path, cause, failure);
                return 0;
            }
            return RunScriptFile(machine, path, false, failure);
        }
        int id = 0;
        // The loader logs its own refusal; the cause names the file.
        bool ok = machine->RunLibrary(reinterpret_cast<const uint8_t*>(bytes), length, &id, path);
        if (!ok) Report(path, RefusedLibraryCause(bytes, length), failure);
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
