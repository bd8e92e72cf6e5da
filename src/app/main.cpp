#include "app/core.h"

int main(int, char**) {
    velm::Core core;
    core.Init();
    // Start-up failed (no window or no usable GL): the reason was shown.
    if (!core.m_started) {
        core.Shutdown();
        return 1;
    }
    core.MainLoop();
    core.Shutdown();
    return 0;
}
