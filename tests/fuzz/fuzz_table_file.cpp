// libFuzzer target: the table file written by gmSaveTableToFile.
// The first byte picks one of two checks:
//   even  the rest describes a table (int keys 0..n-1 and name keys; ints,
//         floats, strings and nested tables as values); it is saved, the file
//         is run as a script in a new machine, and g_fileData must equal it
//         (floats to the six significant digits the file keeps);
//   odd   the rest is run as a script (bounded, as in fuzz_run.cpp); when it
//         leaves a table in g_fileData, that table is saved and read back
//         twice: every file must compile, and the second and third files
//         must be the same.
// A file never fails to compile or reads back different: either aborts.
// Long runs: tools/fuzz table. The test suite runs a short pass (short_run.cpp).
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz_machine.h"
#include "script/lib/table_writer.h"

namespace {

struct Reader {
  const uint8_t* m_p;
  size_t m_n;
  uint8_t Byte() {
    if (m_n == 0) return 0;
    --m_n;
    return *m_p++;
  }
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
    return w;
  }
};

std::string Name(Reader& a_r) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
  std::string name;
  if (a_r.Byte() % 4 == 0) {
    // Any text at all, empty and words of the language included (no zero
    // byte: see Writable).
    const int length = a_r.Byte() % 8;
    for (int i = 0; i < length; ++i) name += char(1 + a_r.Byte() % 255);
    return name;
  }
  const int length = 1 + a_r.Byte() % 8;
  for (int i = 0; i < length; ++i) {
    const int letters = i == 0 ? 53 : 63;  // no digit first
    name += kChars[a_r.Byte() % letters];
  }
  return name;
}

gmTableObject* BuildTable(gmMachine* a_m, Reader& a_r, int a_depth);

gmVariable BuildValue(gmMachine* a_m, Reader& a_r, int a_depth) {
  switch (a_r.Byte() % 4) {
    case 0:
      return gmVariable::Int(int32_t(a_r.Word()));
    case 1: {
      const uint32_t bits = a_r.Word();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return gmVariable::Float(f);
    }
    case 2: {
      std::string s;
      const int length = a_r.Byte() % 24;
      for (int i = 0; i < length; ++i) s += char(a_r.Byte());
      return gmVariable::Object(GM_STRING, a_m->AllocStringObject(s.data(), int(s.size())));
    }
    default:
      if (a_depth >= 5) return gmVariable::Int(a_depth);
      return gmVariable::Table(BuildTable(a_m, a_r, a_depth + 1));
  }
}

gmTableObject* BuildTable(gmMachine* a_m, Reader& a_r, int a_depth) {
  gmTableObject* t = a_m->AllocTableObject();
  const int entries = a_r.Byte() % 10;
  int next = 0;
  for (int i = 0; i < entries && a_r.m_n > 0; ++i) {
    gmVariable key;
    if (a_r.Byte() & 1) {
      key = gmVariable::Int(next++);
    } else {
      const std::string name = Name(a_r);
      key = gmVariable::Object(GM_STRING, a_m->AllocStringObject(name.data(), int(name.size())));
    }
    t->Set(a_m, key, BuildValue(a_m, a_r, a_depth));
  }
  return t;
}

// What the writer cannot put in a file that reads back: such tables are not
// checked (tests/fuzz/README.md lists them). Texts with a zero byte (no string
// literal can hold one), and a table met twice (a cycle, which is written as
// a positional null, or a shared table, which is written once per path).
bool HasZero(const gmStringObject* a_s) { return std::memchr(a_s->GetString(), 0, size_t(a_s->GetLength())) != nullptr; }

bool Writable(const gmVariable& a_v, std::set<const gmTableObject*>& a_seen) {
  switch (a_v.m_type) {
    case GM_STRING:
      return !HasZero(a_v.GetStringObject());
    case GM_TABLE: {
      if (!a_seen.insert(a_v.GetTableObject()).second) return false;
      int pos = GM_TABLE_ITER_START;
      gmVariable key, value;
      while (a_v.GetTableObject()->Iterate(pos, &key, &value)) {
        if (!Writable(value, a_seen)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

std::string FloatText(float a_f) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%#g", double(a_f));
  return buffer;
}

bool Equal(gmMachine* a_ma, const gmVariable& a_a, gmMachine* a_mb, const gmVariable& a_b);

// Every entry of a is in b with an equal value, and b has no others.
bool TablesEqual(gmMachine* a_ma, gmTableObject* a_a, gmMachine* a_mb, gmTableObject* a_b) {
  int count = 0;
  int pos = GM_TABLE_ITER_START;
  gmVariable key, value;
  while (a_a->Iterate(pos, &key, &value)) {
    ++count;
    gmVariable other = key;
    if (key.m_type == GM_STRING) {
      const gmStringObject* s = key.GetStringObject();
      other = gmVariable::Object(GM_STRING, a_mb->AllocStringObject(s->GetString(), s->GetLength()));
    }
    if (!Equal(a_ma, value, a_mb, a_b->Get(other))) return false;
  }
  int countB = 0;
  pos = GM_TABLE_ITER_START;
  while (a_b->Iterate(pos, &key, nullptr)) ++countB;
  return count == countB;
}

bool Equal(gmMachine* a_ma, const gmVariable& a_a, gmMachine* a_mb, const gmVariable& a_b) {
  if (a_a.m_type != a_b.m_type) return false;
  switch (a_a.m_type) {
    case GM_INT:
      return a_a.m_int == a_b.m_int;
    case GM_FLOAT:  // a NaN's sign bit is not kept, and need not be
      if (std::isnan(a_a.m_float)) return std::isnan(a_b.m_float);
      return FloatText(a_a.m_float) == FloatText(a_b.m_float);
    case GM_STRING: {
      const gmStringObject* x = a_a.GetStringObject();
      const gmStringObject* y = a_b.GetStringObject();
      return x->GetLength() == y->GetLength() && std::memcmp(x->GetString(), y->GetString(), size_t(x->GetLength())) == 0;
    }
    case GM_TABLE:
      return TablesEqual(a_ma, a_a.GetTableObject(), a_mb, a_b.GetTableObject());
    default:
      return true;
  }
}

const std::string& TempPath() {
  static const std::string path = "/tmp/velm-fuzz-table-" + std::to_string(getpid()) + ".gm";
  return path;
}

std::string ReadFile(const std::string& a_path) {
  std::ifstream f(a_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The file without its first line, the time it was written.
std::string Body(const std::string& a_file) {
  const size_t end = a_file.find('\n');
  return end == std::string::npos ? a_file : a_file.substr(end + 1);
}

// Saves a table and returns the file's text.
std::string Save(gmMachine* a_m, gmTableObject* a_t) {
  if (!gmSaveTableToFile(a_m, a_t, TempPath().c_str())) std::abort();
  return ReadFile(TempPath());
}

// Runs a saved file in a prepared machine; the table it defines, or abort.
gmTableObject* Load(gmMachine* a_m, const std::string& a_file) {
  fuzz::Prepare(a_m);
  if (a_m->RunText(a_file.c_str()) != 0) {
    std::fprintf(stderr, "a saved table file does not compile:\n");
    std::fwrite(a_file.data(), 1, a_file.size(), stderr);
    std::fprintf(stderr, "\n");
    for (const std::string& line : a_m->GetLog()) std::fprintf(stderr, "%s", line.c_str());
    std::abort();
  }
  const gmVariable data = gmGetGlobal(a_m, "g_fileData");
  if (data.m_type != GM_TABLE) {
    std::fprintf(stderr, "a saved table file does not define g_fileData:\n%s\n", a_file.c_str());
    std::abort();
  }
  return data.GetTableObject();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Reader r{data + 1, size - 1};
  if ((data[0] & 1) == 0) {
    gmMachine built;
    gmGCDisabler off(built.GetGC());
    gmTableObject* table = BuildTable(&built, r, 0);
    std::set<const gmTableObject*> seen;
    if (!Writable(gmVariable::Table(table), seen)) return 0;
    const std::string file = Save(&built, table);
    gmMachine back;
    gmTableObject* again = Load(&back, file);
    if (!TablesEqual(&built, table, &back, again)) {
      std::fprintf(stderr, "the table read back differs:\n%s\n", file.c_str());
      std::abort();
    }
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  gmMachine source;
  fuzz::Prepare(&source);
  fuzz::Run(&source, text.c_str());
  const gmVariable made = gmGetGlobal(&source, "g_fileData");
  std::set<const gmTableObject*> seen;
  if (made.m_type != GM_TABLE || !Writable(made, seen)) return 0;
  // Functions and user objects are written as nulls, so the first file may
  // lose entries; from the second on, files must repeat exactly.
  const std::string first = Save(&source, made.GetTableObject());
  gmMachine back;
  const std::string second = Save(&back, Load(&back, first));
  gmMachine again;
  const std::string third = Save(&again, Load(&again, second));
  if (Body(second) != Body(third)) {
    std::fprintf(stderr, "saving a table read back gives another file:\n%s\n---\n%s\n", second.c_str(),
                 third.c_str());
    std::abort();
  }
  return 0;
}
