// gm: command-line tool for scripts. build, dis and check work on the
// compiler and the "gml0" format alone; run needs the machine. check writes
// "FILE:LINE: message", the form editors and build logs link to the line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/bytecode/disasm.h"
#include "script/bytecode/gml0.h"
#include "script/compiler/compile_log.h"
#include "script/compiler/unit.h"
#include "tools/gm/files.h"
#include "tools/gm/run.h"

namespace {

using velm::bytecode::CompiledUnit;
using velm::compiler::VectorLog;

constexpr int kExitOk = 0;
constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: gm run [-g] [--step-ms N] [--max-ms N] [--max-string N] FILE\n"
               "       gm build [-g] SOURCE -o OUT\n"
               "       gm dis FILE\n"
               "       gm check FILE...\n");
  return kExitUsage;
}

// Reports a file that cannot be read (a directory, a missing file) by name.
bool ReadFile(const std::string& path, std::string* out) {
  std::string error;
  if (ReadWholeFile(path, out, &error)) return true;
  std::fprintf(stderr, "gm: %s\n", error.c_str());
  return false;
}

bool IsLibrary(const std::string& bytes) { return bytes.compare(0, 4, "gml0") == 0; }

void PrintLog(const VectorLog& log) {
  for (const std::string& line : log.lines) std::fprintf(stderr, "%s\n", line.c_str());
}

bool LoadBytes(const std::string& bytes, CompiledUnit* unit) {
  if (velm::bytecode::LoadLibrary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  unit, nullptr)) {
    return true;
  }
  std::fprintf(stderr, "%s\n", velm::bytecode::kLibraryLoadError);
  return false;
}

// One file's compile errors as "FILE:LINE: message"; a library that does not
// load gets "FILE: message". Returns the exit code for that file alone.
int CheckFile(const std::string& path) {
  std::string text;
  if (!ReadFile(path, &text)) return kExitUsage;
  if (IsLibrary(text)) {
    CompiledUnit unit;
    if (velm::bytecode::LoadLibrary(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &unit, nullptr)) {
      return kExitOk;
    }
    std::fprintf(stderr, "%s: %s\n", path.c_str(), velm::bytecode::kLibraryLoadError);
    return kExitErrors;
  }
  VectorLog log;
  const int errors = velm::compiler::CheckText(text, &log);
  for (const std::string& entry : log.lines)
    std::fprintf(stderr, "%s\n", velm::compiler::ErrorAt(path, entry).c_str());
  return errors == 0 ? kExitOk : kExitErrors;
}

// Every file is checked, whatever the earlier ones gave: a file that cannot
// be read outweighs compile errors in the exit code.
int Check(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  int result = kExitOk;
  for (const std::string& path : args) {
    if (path.size() > 1 && path[0] == '-') return Usage();
  }
  for (const std::string& path : args) {
    const int code = CheckFile(path);
    if (code == kExitUsage || (code == kExitErrors && result == kExitOk)) result = code;
  }
  return result;
}

int Dis(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::string text;
  if (!ReadFile(args[0], &text)) return kExitUsage;
  CompiledUnit unit;
  if (IsLibrary(text)) {
    if (!LoadBytes(text, &unit)) return kExitErrors;
  } else {
    VectorLog log;
    // With debug information, so that names and the line table show.
    const int errors = velm::compiler::CompileText(text, true, &log, &unit);
    PrintLog(log);
    if (errors != 0) return kExitErrors;
  }
  std::fputs(velm::bytecode::Disassemble(unit).c_str(), stdout);
  return kExitOk;
}

int Build(const std::vector<std::string>& args) {
  bool debug = false;
  std::string source, out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-g") {
      debug = true;
    } else if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (source.empty() && !args[i].empty() && args[i][0] != '-') {
      source = args[i];
    } else {
      return Usage();
    }
  }
  if (source.empty() || out.empty()) return Usage();
  std::string text;
  if (SameFile(source, out)) {
    std::fprintf(stderr, "gm: the output %s is the source file\n", out.c_str());
    return kExitUsage;
  }
  if (!ReadFile(source, &text)) return kExitUsage;
  CompiledUnit unit;
  VectorLog log;
  const int errors = velm::compiler::CompileText(text, debug, &log, &unit);
  PrintLog(log);
  if (errors != 0) return kExitErrors;
  std::vector<uint8_t> bytes;
  if (!velm::bytecode::WriteLibrary(unit, debug, debug ? text : std::string(), &bytes)) {
    std::fprintf(stderr, "gm: internal error writing the library\n");
    return kExitErrors;
  }
  std::string error;
  if (!WriteWholeFile(out, std::string(bytes.begin(), bytes.end()), &error)) {
    std::fprintf(stderr, "gm: %s\n", error.c_str());
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "check") return Check(args);
  if (command == "dis") return Dis(args);
  if (command == "build") return Build(args);
  if (command == "run") return RunScript(args);
  return Usage();
}
