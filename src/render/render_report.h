#pragma once
// Problems in drawing and loading that a script's author should hear about:
// one console line (standard output, the console window and LOG.txt) while
// the script host runs, standard output otherwise (tools and tests).
namespace velm {

void ReportRenderProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velm
