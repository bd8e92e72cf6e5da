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
// The line and message of a text ErrorLine made; false for any other text.
bool SplitErrorLine(const std::string& text, int* line, std::string* message);

}  // namespace compiler
}  // namespace velm
