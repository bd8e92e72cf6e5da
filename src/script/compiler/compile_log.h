// Where the compiler writes its messages. The machine routes them into its
// log; tools and tests collect them.
#pragma once

#include <string>
#include <vector>

namespace velm {
namespace compiler {

class CompileLog {
 public:
  virtual ~CompileLog() = default;
  virtual void Write(const std::string& line) = 0;
};

// Keeps every line; used by the gm tool and by tests.
class VectorLog : public CompileLog {
 public:
  void Write(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// "error (%d) %s"
std::string ErrorLine(int line, const std::string& message);
// A log entry as "PATH:LINE: message" when ErrorLine made it (the form
// editors and CI tools read), else as "PATH: entry".
std::string ErrorAt(const std::string& path, const std::string& entry);

}  // namespace compiler
}  // namespace velm
