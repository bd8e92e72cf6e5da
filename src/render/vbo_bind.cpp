#include "render/vbo_bind.h"

#include "host/bindings.h"
#include "render/vbo.h"

namespace velm {

namespace {

int Bind(gmThread* t, Vbo* vbo) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_INT);
    vbo->Bind(t->ParamInt(0));
    return GM_OK;
}

int Unbind(gmThread*, Vbo* vbo) {
    vbo->Unbind();
    return GM_OK;
}

const gmFunctionEntry kVboMethods[] = {
    {"Bind", Method<Vbo, Bind>, nullptr},
    {"Unbind", Method<Vbo, Unbind>, nullptr},
};

// No constructor global: buffers come from Gfx.LoadObjVbo.
const EngineType kVboType = {"Vbo", nullptr, kVboMethods, gmCountOf(kVboMethods)};

}  // namespace

void RegisterVboType(gmMachine* machine) { RegisterEngineType<Vbo>(machine, kVboType); }

}  // namespace velm
