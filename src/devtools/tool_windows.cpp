#include "devtools/tool_windows.h"

namespace velm {

ToolWindowFlags g_toolWindows;

}  // namespace velm
