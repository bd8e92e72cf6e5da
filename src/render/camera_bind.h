#pragma once
class gmMachine;
namespace velm {
// The script types "Cam2d" and "Cam3d", registered one after the other with
// their constructors and methods. Their ids, set at registration.
extern int g_cam2dType;
extern int g_cam3dType;
void RegisterCam2dType(gmMachine* machine);
void RegisterCam3dType(gmMachine* machine);
}  // namespace velm
