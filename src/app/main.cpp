#include "app/core.h"

int main(int, char**) {
    velm::Core core;
    core.Init();
    core.MainLoop();
    core.Shutdown();
    return 0;
}
