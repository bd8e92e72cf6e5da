#pragma once
class gmMachine;
namespace velm {
// The script type "WaterRipples": a ripple simulation run on the graphics card.
void RegisterWaterRipplesType(gmMachine* machine);
}  // namespace velm
