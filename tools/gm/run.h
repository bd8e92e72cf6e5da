#pragma once
#include <string>
#include <vector>

// `gm run [--step-ms N] [--max-ms N] [--max-string N] FILE`; returns the
// process exit code. --max-string lowers the longest string a script may make.
int RunScript(const std::vector<std::string>& a_args);
