/*
 * Lets scripts bind and unbind a vertex buffer: gmMethod turns `this` into the native Vbo, and the
 * wrappers forward to it.
 */
#include "render/vbo_bind.h"

#include "host/bindings.h"
#include "render/vbo.h"

namespace velm {

namespace {

// The offset is required: a missing or non-int argument ends the call before the buffer is
// touched.
int Bind(gmThread* t, Vbo* vbo) {
    int base;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &base)) return GM_EXCEPTION;
    vbo->Bind(base);
    return GM_OK;
}

int Unbind(gmThread*, Vbo* vbo) {
    vbo->Unbind();
    return GM_OK;
}

const gmFunctionEntry kVboMethods[] = {
    {"Bind", gmMethod<Vbo, Bind>, nullptr},
    {"Unbind", gmMethod<Vbo, Unbind>, nullptr},
};

// No constructor global: buffers come from Gfx.LoadObjVbo.
const EngineType kVboType = {"Vbo", nullptr, kVboMethods, gmCountOf(kVboMethods)};

}  // namespace

void RegisterVboType(gmMachine* machine) { RegisterEngineType<Vbo>(machine, kVboType); }

}  // namespace velm
