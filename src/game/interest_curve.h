#pragma once
// A scenery type the game's scripts create, update and draw, whose engine
// side keeps nothing and does nothing: it is there so those scripts run.
#include "core/handle.h"

namespace velm {

class InterestCurve : public HandledObj<InterestCurve> {
public:
    void Draw() const {}
};

}  // namespace velm
