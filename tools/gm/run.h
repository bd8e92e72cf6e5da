#pragma once
#include <string>
#include <vector>

// `gm run [-g] [--step-ms N] [--max-ms N] [--max-string N] FILE`; returns the
// process exit code. -g compiles with debug information; --max-string lowers
// the longest string a script may make.
int RunScript(const std::vector<std::string>& a_args);
