/*
 * Builds the map that Input uses to turn key names into indexes of its keyboard snapshots.
 * Irregular names come from a table, and runs of consecutive values from loops. Input checks only
 * that a value is not negative, so each value here must stay below kKeyCount; the highest is UNDO
 * with 322.
 */
#include "platform/key_names.h"

namespace velm {

namespace {

// Plain pointers to literals let the table be constexpr.
struct KeyName {
    const char* name;
    int32_t value;
};

// The named symbols; digits, letters, WORLD_n, KPn and Fn are added in loops.
constexpr KeyName kNamed[] = {
    {"FIRST", 0},         {"BACKSPACE", 8},     {"TAB", 9},           {"CLEAR", 12},
    {"RETURN", 13},       {"PAUSE", 19},        {"ESCAPE", 27},       {"SPACE", 32},
    {"EXCLAIM", 33},      {"QUOTEDBL", 34},     {"HASH", 35},         {"DOLLAR", 36},
    {"AMPERSAND", 38},    {"QUOTE", 39},        {"LEFTPAREN", 40},    {"RIGHTPAREN", 41},
    {"ASTERISK", 42},     {"PLUS", 43},         {"COMMA", 44},        {"MINUS", 45},
    {"PERIOD", 46},       {"SLASH", 47},        {"COLON", 58},        {"SEMICOLON", 59},
    {"LESS", 60},         {"EQUALS", 61},       {"GREATER", 62},      {"QUESTION", 63},
    {"AT", 64},           {"LEFTBRACKET", 91},  {"BACKSLASH", 92},    {"RIGHTBRACKET", 93},
    {"CARET", 94},        {"UNDERSCORE", 95},   {"BACKQUOTE", 96},    {"DELETE", 127},
    {"KP_PERIOD", 266},   {"KP_DIVIDE", 267},   {"KP_MULTIPLY", 268}, {"KP_MINUS", 269},
    {"KP_PLUS", 270},     {"KP_ENTER", 271},    {"KP_EQUALS", 272},   {"UP", 273},
    {"DOWN", 274},        {"RIGHT", 275},       {"LEFT", 276},        {"INSERT", 277},
    {"HOME", 278},        {"END", 279},         {"PAGEUP", 280},      {"PAGEDOWN", 281},
    {"NUMLOCK", 300},     {"CAPSLOCK", 301},    {"SCROLLOCK", 302},   {"RSHIFT", 303},
    {"LSHIFT", 304},      {"RCTRL", 305},       {"LCTRL", 306},       {"RALT", 307},
    {"LALT", 308},        {"RMETA", 309},       {"LMETA", 310},       {"LSUPER", 311},
    {"RSUPER", 312},      {"MODE", 313},        {"COMPOSE", 314},     {"HELP", 315},
    {"PRINT", 316},       {"SYSREQ", 317},      {"BREAK", 318},       {"MENU", 319},
    {"POWER", 320},       {"EURO", 321},        {"UNDO", 322},
};

}  // namespace

// Adds to the map without clearing it; a name already there gets its value replaced.
void FillKeyNames(std::map<std::string, int32_t>& names) {
    for (const KeyName& k : kNamed) names[k.name] = k.value;
    // Digits have their ASCII values: "7" is 48 + 7 = 55.
    for (int d = 0; d <= 9; ++d) names[std::string(1, static_cast<char>('0' + d))] = 48 + d;
    for (int l = 0; l < 26; ++l) {
        // Both cases name one physical key: "q" and "Q" give 113. Shift has its own names.
        names[std::string(1, static_cast<char>('a' + l))] = 97 + l;
        names[std::string(1, static_cast<char>('A' + l))] = 97 + l;
    }
    // WORLD_0 is 160 and WORLD_95 is 255, right below KP0.
    for (int w = 0; w <= 95; ++w) names["WORLD_" + std::to_string(w)] = 160 + w;
    // KP9 is 265, just before KP_PERIOD in the table.
    for (int k = 0; k <= 9; ++k) names["KP" + std::to_string(k)] = 256 + k;
    // Counts from 1, hence the base 281: F1 is 282 and F15 is 296.
    for (int f = 1; f <= 15; ++f) names["F" + std::to_string(f)] = 281 + f;
}

}  // namespace velm
