/*
 * Registers Aurora with the script machine through the shared draw-only scenery template.
 */
#include "game/aurora_bind.h"

#include "game/aurora.h"
#include "game/scenery_bind.h"

namespace velm {

void RegisterAuroraType(gmMachine* machine) {
    RegisterDrawOnlySceneryType<Aurora>(machine, "Aurora");
}

}  // namespace velm
