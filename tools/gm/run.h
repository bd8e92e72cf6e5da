#pragma once
#include <string>
#include <vector>

// `gm run [--step-ms N] [--max-ms N] FILE`; returns the process exit code.
int RunScript(const std::vector<std::string>& a_args);
