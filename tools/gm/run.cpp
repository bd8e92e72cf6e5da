// gm run: a machine with every library that needs no window, the file run at
// once as the main thread, then fixed steps until no thread is alive or the
// time limit has passed.
#include "tools/gm/run.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/lib/table_writer.h"
#include "script/machine.h"
#include "script/lib/standard_libs.h"
#include "tools/gm/files.h"

namespace {

bool g_logged = false;

void PrintLine(gmMachine*, const char* a_text) {
  std::fputs(a_text, stdout);
  std::fputs("\r\n", stdout);
  // Each line out at once: a pipe or file reader still gets it when the
  // process dies afterwards.
  std::fflush(stdout);
}

// Log entries go to stderr as they come; each already ends in "\r\n".
void FlushLog(gmMachine& a_machine) {
  // Called after every step: a step that logged nothing costs no system call.
  if (a_machine.GetLog().empty()) return;
  for (const std::string& entry : a_machine.GetLog()) {
    std::fwrite(entry.data(), 1, entry.size(), stderr);
    g_logged = true;
  }
  a_machine.ClearLog();
  std::fflush(stderr);
}

// "DoFile" of the system library: a compiled library ("gml0") or source,
// run at once on a new thread; its id, 0 when nothing ran.
int RunScriptFile(gmMachine* a_machine, const char* a_path) {
  std::string bytes, error;
  if (!ReadWholeFile(a_path, &bytes, &error)) return 0;
  int id = 0;
  if (bytes.compare(0, 4, "gml0") == 0) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    return a_machine->RunLibrary(data, bytes.size(), &id, a_path) ? id : 0;
  }
  return a_machine->RunText(bytes.c_str(), &id, true, nullptr, a_path) == 0 ? id : 0;
}

bool ParseCount(const std::string& a_text, int* a_out) {
  char* end = nullptr;
  long v = std::strtol(a_text.c_str(), &end, 10);
  if (a_text.empty() || *end || v < 1 || v > 2147483647L) return false;
  *a_out = int(v);
  return true;
}

}  // namespace

int RunScript(const std::vector<std::string>& a_args) {
  int stepMs = 16;
  int maxMs = 60000;
  int maxString = 0;  // 0: the machine's own limit
  bool debug = false;
  std::string file;
  for (size_t i = 0; i < a_args.size(); ++i) {
    const std::string& a = a_args[i];
    if (a == "-g") {
      debug = true;
    } else if ((a == "--step-ms" || a == "--max-ms" || a == "--max-string") && i + 1 < a_args.size()) {
      int* value = a == "--step-ms" ? &stepMs : (a == "--max-ms" ? &maxMs : &maxString);
      if (!ParseCount(a_args[++i], value)) {
        std::fprintf(stderr, "gm run: %s needs a positive number\n", a.c_str());
        return 2;
      }
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      std::fprintf(stderr, "usage: gm run [-g] [--step-ms N] [--max-ms N] [--max-string N] FILE\n");
      return 2;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: gm run [-g] [--step-ms N] [--max-ms N] [--max-string N] FILE\n");
    return 2;
  }
  std::string bytes, error;
  if (!ReadWholeFile(file, &bytes, &error)) {
    std::fprintf(stderr, "gm run: %s\n", error.c_str());
    return 2;
  }

  gmMachine machine;
  // Each function keeps its name, line table and source, so errors name
  // their lines and the call stack its functions; the machine stays out of
  // debug mode and runs the same code.
  if (debug) machine.SetKeepDebugInfo(true);
  // A lower limit on string length lets tests reach "string too long" cheaply.
  if (maxString > 0) machine.GetHeap().SetMaxStringLength(size_t(maxString));
  machine.GetHooks().m_print = PrintLine;
  gmRegisterStandardLibraries(&machine);
  machine.GetHooks().m_runScriptFile = RunScriptFile;
  machine.GetHooks().m_saveTableToFile = [](gmMachine* a_machine, gmTableObject* a_table, const char* a_path) {
    return gmSaveTableToFile(a_machine, a_table, a_path) ? 1 : 0;
  };
  FlushLog(machine);

  if (bytes.compare(0, 4, "gml0") == 0) {
    // The name goes with a library's source, which only debug mode keeps.
    machine.RunLibrary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, file.c_str());
  } else {
    machine.RunText(bytes.c_str(), nullptr, true, nullptr, file.c_str());
  }
  std::fflush(stdout);
  FlushLog(machine);

  int elapsed = 0;
  while (machine.GetNumThreads() > 0 && elapsed < maxMs) {
    machine.Advance(stepMs);
    elapsed += stepMs;
    FlushLog(machine);
  }
  std::fflush(stdout);
  return g_logged ? 1 : 0;
}
