#pragma once
class gmMachine;
namespace velm {
// The script types "Cam2d" and "Cam3d", registered one after the other with
// their constructors and methods.
void RegisterCam2dType(gmMachine* machine);
void RegisterCam3dType(gmMachine* machine);
}  // namespace velm
