/*
 * Gives scripts the Lantern type through the same draw-only template.
 */
#include "game/lantern_bind.h"

#include "game/lantern.h"
#include "game/scenery_bind.h"

namespace velm {

void RegisterLanternType(gmMachine* machine) {
    RegisterDrawOnlySceneryType<Lantern>(machine, "Lantern");
}

}  // namespace velm
