#include "game/scenery_placeholders_bind.h"

#include "host/bindings.h"

namespace velm {

namespace {

constexpr const char* kNames[] = {"Waves", "Aurora", "WaterRipples", "Stars", "Lantern", "InterestCurve"};

// One native type per placeholder: each machine keeps an id per native type.
template <int N>
struct Placeholder : HandledObj<Placeholder<N>> {};

template <int N>
int NotBuilt(gmThread* t) {
    gmLog(t->GetMachine(), "\"%s\" is not built yet", kNames[N]);
    return GM_EXCEPTION;
}

template <int N>
void RegisterPlaceholder(gmMachine* machine) {
    const EngineType type = {kNames[N], NotBuilt<N>, nullptr, 0};
    RegisterEngineType<Placeholder<N>>(machine, type);
}

}  // namespace

void RegisterWavesType(gmMachine* machine) {
    RegisterPlaceholder<0>(machine);
}
void RegisterWaterRipplesType(gmMachine* machine) {
    RegisterPlaceholder<2>(machine);
}

}  // namespace velm
