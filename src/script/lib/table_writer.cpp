#include "script/lib/table_writer.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "script/api.h"

namespace {

// Ascending: type id first; ints, floats and strings by value; other keys of
// one type keep their order.
bool KeyLess(const gmVariable& a, const gmVariable& b) {
    if (a.m_type != b.m_type) return a.m_type < b.m_type;
    switch (a.m_type) {
        case GM_INT: return a.m_int < b.m_int;
        case GM_FLOAT: return a.m_float < b.m_float;
        case GM_STRING: {
            const gmStringObject* x = a.GetStringObject();
            const gmStringObject* y = b.GetStringObject();
            int n = x->GetLength() < y->GetLength() ? x->GetLength() : y->GetLength();
            int c = std::memcmp(x->GetString(), y->GetString(), size_t(n));
            return c != 0 ? c < 0 : x->GetLength() < y->GetLength();
        }
        default: return true;
    }
}

std::vector<gmVariable> SortedKeys(gmTableObject* table) {
    std::vector<gmVariable> keys;
    int pos = GM_TABLE_ITER_START;
    gmVariable key;
    while (table->Iterate(pos, &key, nullptr)) keys.push_back(key);
    // The exchange sort of the table views: key i and j swap unless i < j.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j)
            if (!KeyLess(keys[i], keys[j])) std::swap(keys[i], keys[j]);
    return keys;
}

void WriteFloat(FILE* f, float v) { std::fprintf(f, "%#g", double(v)); }

void Indent(FILE* f, int depth) {
    for (int i = 0; i < depth; ++i) std::fputs("    ", f);
}

// Quotes, backslashes and line ends are escaped so the file reads back to the same text.
void WriteString(FILE* f, const gmStringObject* s) {
    std::fputc('"', f);
    const char* p = s->GetString();
    for (int i = 0; i < s->GetLength(); ++i) {
        char c = p[i];
        switch (c) {
            case '"': std::fputs("\\\"", f); break;
            case '\\': std::fputs("\\\\", f); break;
            case '\n': std::fputs("\\n", f); break;
            case '\r': std::fputs("\\r", f); break;
            default: std::fputc(c, f); break;
        }
    }
    std::fputc('"', f);
}

void WriteEntry(FILE* f, const gmVariable& key, const gmVariable& value, int depth, int nesting) {
    Indent(f, depth);
    if (key.m_type == GM_STRING) {
        std::fwrite(key.GetStringObject()->GetString(), 1, size_t(key.GetStringObject()->GetLength()), f);
        std::fputs(" = ", f);
    }
    bool comma = true;
    switch (value.m_type) {
        case GM_NULL: std::fputs("null", f); break;
        case GM_INT: std::fprintf(f, "%d", value.m_int); break;
        case GM_FLOAT: WriteFloat(f, value.m_float); break;
        case GM_VEC2:
            std::fputs("v2(", f);
            WriteFloat(f, value.m_float);
            std::fputs(", ", f);
            WriteFloat(f, value.m_y);
            std::fputs(")", f);
            break;
        case GM_VEC3:
            std::fputs("v3(", f);
            WriteFloat(f, value.m_float);
            std::fputs(", ", f);
            WriteFloat(f, value.m_y);
            std::fputs(", ", f);
            WriteFloat(f, value.m_z);
            std::fputs(")", f);
            break;
        case GM_STRING: WriteString(f, value.GetStringObject()); break;
        case GM_TABLE: {
            if (key.m_type == GM_STRING) {
                std::fputs("\n", f);
                Indent(f, depth);
            }
            std::fputs("{\n", f);
            gmTableObject* inner = value.GetTableObject();
            // A table that holds itself would never end: deeper levels are cut.
            if (nesting < 64) {
                for (const gmVariable& k : SortedKeys(inner)) WriteEntry(f, k, inner->Get(k), depth + 1, nesting + 1);
            }
            Indent(f, depth);
            std::fputs("}", f);
            break;
        }
        case GM_FUNCTION:
            std::fputs("null, // function", f);
            comma = false;
            break;
        default:
            std::fputs("null, // user-type", f);
            comma = false;
            break;
    }
    if (comma) std::fputs(",", f);
    std::fputs("\n", f);
    std::fflush(f);
}

}  // namespace

bool gmSaveTableToFile(gmMachine*, gmTableObject* table, const char* path) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    char stamp[256];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d, %I:%M:%S %p", &local);
    std::fprintf(f, "// generated: %s\n", stamp);
    std::fputs("global g_fileData =\n{\n", f);
    for (const gmVariable& k : SortedKeys(table)) WriteEntry(f, k, table->Get(k), 1, 0);
    std::fputs("};", f);
    std::fclose(f);
    std::printf("Saved table to file: '%s'\n", path);
    return true;
}
