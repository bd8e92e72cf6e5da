#include "script/lib/table_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "script/api.h"
#include "script/lib/sorted_keys.h"

namespace {

// The words the scanner reserves: such a key cannot stand bare before " = ".
const char* const kKeywords[] = {
    "local", "global", "member", "and",   "or",       "if",     "else", "while", "dowhile", "for",   "foreach",
    "in",    "break",  "continue", "return", "fork", "null",   "true", "false", "this",    "function", "table",
};

bool IsIdentifier(const gmStringObject* s) {
    const char* p = s->GetString();
    const int n = s->GetLength();
    if (n == 0) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(p[0])) return false;
    for (int i = 1; i < n; ++i)
        if (!alpha(p[i]) && !(p[i] >= '0' && p[i] <= '9')) return false;
    for (const char* k : kKeywords)
        if (std::strcmp(p, k) == 0) return false;
    return true;
}

// The tables that hold the value being written, outermost first.
using TablePath = std::vector<gmTableObject*>;

bool OnPath(const TablePath& path, gmTableObject* table) {
    for (gmTableObject* t : path)
        if (t == table) return true;
    return false;
}

// An entry that the table constructor cannot hold (a string key that is no
// identifier, a float key): an assignment after the constructor.
struct Deferred {
    std::string target;  // e.g. g_fileData["a b"]
    gmVariable value;
    TablePath path;      // the tables above the value
};

// Six significant digits with the point shown, as long as that reads back as
// the same float; otherwise nine digits, which always do. NaN and the
// infinities have no literal, so they are written as divisions.
std::string FloatText(float v) {
    if (std::isnan(v)) return "(0.0/0.0)";
    if (std::isinf(v)) return v > 0 ? "(1.0/0.0)" : "(-1.0/0.0)";
    char text[64];
    std::snprintf(text, sizeof text, "%#g", double(v));
    if (std::strtof(text, nullptr) != v) std::snprintf(text, sizeof text, "%#.9g", double(v));
    return text;
}

// Quotes, backslashes and line ends are escaped so the file reads back to the same text.
std::string StringText(const gmStringObject* s) {
    std::string out = "\"";
    const char* p = s->GetString();
    for (int i = 0; i < s->GetLength(); ++i) {
        char c = p[i];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    return out + "\"";
}

// The key inside brackets, for an assignment after the constructor.
std::string Subscript(const gmVariable& key) {
    switch (key.m_type) {
        case GM_INT: return "[" + std::to_string(key.m_int) + "]";
        case GM_FLOAT: return "[" + FloatText(key.m_float) + "]";
        default: return "[" + StringText(key.GetStringObject()) + "]";
    }
}

class TableWriter {
public:
    explicit TableWriter(FILE* f) : m_f(f) {}

    void Put(const char* text) { std::fputs(text, m_f); }
    void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), m_f); }

    void Indent(int depth) {
        for (int i = 0; i < depth; ++i) Put("    ");
    }

    // A value other than a table; false for the kinds that cannot be written.
    bool Scalar(const gmVariable& value) {
        switch (value.m_type) {
            case GM_NULL: Put("null"); return true;
            case GM_INT: std::fprintf(m_f, "%d", value.m_int); return true;
            case GM_FLOAT: Put(FloatText(value.m_float)); return true;
            case GM_VEC2:
                Put("v2(");
                Put(FloatText(value.m_float));
                Put(", ");
                Put(FloatText(value.m_y));
                Put(")");
                return true;
            case GM_VEC3:
                Put("v3(");
                Put(FloatText(value.m_float));
                Put(", ");
                Put(FloatText(value.m_y));
                Put(", ");
                Put(FloatText(value.m_z));
                Put(")");
                return true;
            case GM_STRING: Put(StringText(value.GetStringObject())); return true;
            default: return false;
        }
    }

    // The entries of `table` (the value at `target`) at `depth`, in sorted key
    // order. Identifier keys and int keys stay in the constructor (ints as
    // positional entries, numbered afresh when read); other string keys and
    // float keys wait for assignments after it.
    void Entries(gmTableObject* table, const std::string& target, int depth, TablePath& path) {
        path.push_back(table);
        // A very deep chain of tables is cut here.
        if (path.size() <= 65) {
            int position = 0;  // the key the reader gives the next positional entry
            for (const gmVariable& key : gmSortedKeys(table)) {
                const gmVariable value = table->Get(key);
                const bool named = key.m_type == GM_STRING && IsIdentifier(key.GetStringObject());
                if (key.m_type == GM_FLOAT || (key.m_type == GM_STRING && !named)) {
                    m_deferred.push_back({target + Subscript(key), value, path});
                    continue;
                }
                const std::string inner = named ? target + "." + key.GetStringObject()->GetString()
                                                : target + "[" + std::to_string(position) + "]";
                if (Entry(key, value, inner, depth, path)) ++position;
            }
        }
        path.pop_back();
    }

    // One entry in a constructor; true when it takes a positional slot.
    bool Entry(const gmVariable& key, const gmVariable& value, const std::string& target, int depth,
               TablePath& path) {
        Indent(depth);
        const bool cycle = value.m_type == GM_TABLE && OnPath(path, value.GetTableObject());
        if (cycle) {
            // Written out again it would never end: the table is already
            // being written further up, so it stays out, as a positional null.
            Put("null, // cycle: the table holds itself\n");
            return true;
        }
        const bool named = key.m_type == GM_STRING;
        if (named) {
            std::fwrite(key.GetStringObject()->GetString(), 1, size_t(key.GetStringObject()->GetLength()), m_f);
            Put(" = ");
        }
        if (value.m_type == GM_TABLE) {
            if (named) {
                Put("\n");
                Indent(depth);
            }
            Put("{\n");
            Entries(value.GetTableObject(), target, depth + 1, path);
            Indent(depth);
            Put("},\n");
        } else if (Scalar(value)) {
            Put(",\n");
        } else {
            Put(value.m_type == GM_FUNCTION ? "null, // function\n" : "null, // user-type\n");
        }
        return !named;
    }

    // The assignments after the constructor; writing one may add more.
    void Assignments() {
        for (size_t i = 0; i < m_deferred.size(); ++i) {
            const Deferred d = m_deferred[i];
            Put("\n");
            Put(d.target);
            Put(" = ");
            TablePath path = d.path;
            if (d.value.m_type == GM_TABLE && OnPath(path, d.value.GetTableObject())) {
                Put("null; // cycle: the table holds itself");
            } else if (d.value.m_type == GM_TABLE) {
                Put("\n{\n");
                Entries(d.value.GetTableObject(), d.target, 1, path);
                Put("};");
            } else if (Scalar(d.value)) {
                Put(";");
            } else {
                Put(d.value.m_type == GM_FUNCTION ? "null; // function" : "null; // user-type");
            }
        }
    }

private:
    FILE* m_f;
    std::vector<Deferred> m_deferred;
};

// Where the text goes: a new file beside the target, renamed over it once
// everything is on disk, so a failure or a kill keeps the previous save. A
// device or pipe is written in place; so is a target whose folder takes no
// new file.
struct Output {
    std::string target;
    std::string temp;  // empty when writing in place
    FILE* f = nullptr;
    mode_t mode = 0;
};

bool Open(const char* a_path, Output* out) {
    out->target = a_path;
    struct stat info;
    if (lstat(a_path, &info) == 0 && S_ISLNK(info.st_mode)) {
        // Replace the file the link names, not the link.
        if (char* real = realpath(a_path, nullptr)) {
            out->target = real;
            std::free(real);
        }
    }
    bool inPlace = false;
    if (stat(out->target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return false;
        inPlace = !S_ISREG(info.st_mode);
        out->mode = info.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        out->mode = 0666 & ~mask;
    }
    if (!inPlace) {
        std::string temp = out->target + ".saving-XXXXXX";
        const int fd = mkstemp(&temp[0]);
        if (fd >= 0) {
            out->f = fdopen(fd, "w");
            if (!out->f) {
                close(fd);
                unlink(temp.c_str());
                return false;
            }
            out->temp = temp;
            return true;
        }
    }
    out->f = std::fopen(out->target.c_str(), "w");
    return out->f != nullptr;
}

// Everything written, flushed and on disk; the temporary file takes the
// target's place. On failure the temporary file goes and the target stays.
bool Finish(Output* out) {
    bool ok = std::fflush(out->f) == 0 && !std::ferror(out->f);
    if (ok && !out->temp.empty()) {
        ok = fchmod(fileno(out->f), out->mode) == 0 && fsync(fileno(out->f)) == 0;
    }
    if (std::fclose(out->f) != 0) ok = false;
    out->f = nullptr;
    if (out->temp.empty()) return ok;
    if (ok && std::rename(out->temp.c_str(), out->target.c_str()) == 0) return true;
    unlink(out->temp.c_str());
    return false;
}

}  // namespace

bool gmSaveTableToFile(gmMachine*, gmTableObject* table, const char* path) {
    Output out;
    if (!Open(path, &out)) return false;
    TableWriter writer(out.f);
    char stamp[256];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d, %I:%M:%S %p", &local);
    std::fprintf(out.f, "// generated: %s\n", stamp);
    writer.Put("global g_fileData =\n{\n");
    TablePath tables;
    writer.Entries(table, "g_fileData", 1, tables);
    writer.Put("};");
    writer.Assignments();
    if (!Finish(&out)) return false;
    std::printf("Saved table to file: '%s'\n", path);
    return true;
}
