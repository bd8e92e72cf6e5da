#include "render/vbo_bind.h"

#include "host/bindings.h"
#include "render/vbo.h"

namespace velm {

int g_vboType = 0;

namespace {

int Bind(gmThread* t) {
    Vbo* vbo = ThisObject<Vbo>(t, g_vboType);
    if (!vbo) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_INT)) return GM_EXCEPTION;
    vbo->Bind(t->ParamInt(0));
    return GM_OK;
}

int Unbind(gmThread* t) {
    Vbo* vbo = ThisObject<Vbo>(t, g_vboType);
    if (!vbo) return GM_EXCEPTION;
    vbo->Unbind();
    return GM_OK;
}

const gmFunctionEntry kVboMethods[] = {
    {"Bind", Bind, nullptr},
    {"Unbind", Unbind, nullptr},
};

}  // namespace

void RegisterVboType(gmMachine* machine) {
    // No constructor global: buffers come from Gfx.LoadObjVbo.
    g_vboType = machine->NewUserType("Vbo");
    machine->AddTypeMethods(g_vboType, kVboMethods, int(sizeof kVboMethods / sizeof kVboMethods[0]));
    SetEngineTypeCallbacks<Vbo>(machine, g_vboType);
}

}  // namespace velm
