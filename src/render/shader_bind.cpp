#include "render/shader_bind.h"

#include "host/bindings.h"
#include "render/shader.h"
#include "render/shader_program.h"
#include "render/gl.h"

namespace velm {

namespace {

// ---------------------------------------------------------------- shaders

template <class S>
int NewShader(gmThread* t) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_STRING);
    PushEngineObject(t, new S(t->ParamString(0)));
    return GM_OK;
}

template <class S>
int GetId(gmThread* t, S* shader) {
    t->PushInt(static_cast<int>(shader->m_glId));
    return GM_OK;
}

const gmFunctionEntry kVertexShaderMethods[] = {
    {"GetId", Method<VertexShader, GetId<VertexShader>>, nullptr},
};
const gmFunctionEntry kFragShaderMethods[] = {
    {"GetId", Method<FragShader, GetId<FragShader>>, nullptr},
};

const EngineType kVertexShaderType = {"VertexShader", NewShader<VertexShader>, kVertexShaderMethods,
                                      gmCountOf(kVertexShaderMethods)};
const EngineType kFragShaderType = {"FragShader", NewShader<FragShader>, kFragShaderMethods,
                                    gmCountOf(kFragShaderMethods)};

// --------------------------------------------------------------- programs

int NewShaderProgram(gmThread* t) {
    PushEngineObject(t, new ShaderProgram());
    return GM_OK;
}

int Begin(gmThread*, ShaderProgram* program) {
    program->Begin();
    return GM_OK;
}

int End(gmThread*, ShaderProgram* program) {
    program->End();
    return GM_OK;
}

int Link(gmThread*, ShaderProgram* program) {
    program->Link();
    return GM_OK;
}

int AttachVertexShader(gmThread* t, ShaderProgram* program) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_USER_PARAM(t, 0, VertexShader);
    program->AttachVertexShader(UserParam<VertexShader>(t, 0));
    return GM_OK;
}

int AttachFragShader(gmThread* t, ShaderProgram* program) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_USER_PARAM(t, 0, FragShader);
    program->AttachFragShader(UserParam<FragShader>(t, 0));
    return GM_OK;
}

// A table of the active uniforms a setter fits: name = {id = location, type = code}.
int GetShaderUniforms(gmThread* t, ShaderProgram* program) {
    gmMachine* machine = t->GetMachine();
    gmTableObject* result = gmNewTable(machine);
    // On the stack at once, so it is reachable while it fills.
    t->PushTable(result);
    const gmVariable idKey = gmVariable::String(gmNewString(machine, "id"));
    const gmVariable typeKey = gmVariable::String(gmNewString(machine, "type"));
    for (const ShaderProgram::Uniform& u : program->Uniforms()) {
        gmTableObject* entry = gmNewTable(machine);
        entry->Set(machine, idKey, gmVariable::Int(u.location));
        entry->Set(machine, typeKey, gmVariable::Int(u.code));
        result->Set(machine, gmVariable::String(gmNewString(machine, u.name.c_str())),
                    gmVariable::Table(entry));
    }
    return GM_OK;
}

// The setters act on the program in use, as GL does.
int SetUniformInt(gmThread* t, ShaderProgram*) {
    GM_CHECK_NUM_PARAMS(t, 2);
    GM_CHECK_PARAM(t, 0, GM_INT);
    GM_CHECK_PARAM(t, 1, GM_INT);
    glUniform1i(t->ParamInt(0), t->ParamInt(1));
    return GM_OK;
}

int SetUniformInt4(gmThread* t, ShaderProgram*) {
    GM_CHECK_NUM_PARAMS(t, 5);
    for (int i = 0; i < 5; ++i) GM_CHECK_PARAM(t, i, GM_INT);
    glUniform4i(t->ParamInt(0), t->ParamInt(1), t->ParamInt(2), t->ParamInt(3), t->ParamInt(4));
    return GM_OK;
}

int SetUniformFloat4(gmThread* t, ShaderProgram*) {
    GM_CHECK_NUM_PARAMS(t, 5);
    GM_CHECK_PARAM(t, 0, GM_INT);
    for (int i = 1; i < 5; ++i) GM_CHECK_PARAM(t, i, GM_FLOAT_OR_INT);
    glUniform4f(t->ParamInt(0), gmToFloat(t->Param(1)), gmToFloat(t->Param(2)), gmToFloat(t->Param(3)),
                gmToFloat(t->Param(4)));
    return GM_OK;
}

const gmFunctionEntry kShaderProgramMethods[] = {
    {"Begin", Method<ShaderProgram, Begin>, nullptr},
    {"End", Method<ShaderProgram, End>, nullptr},
    {"Link", Method<ShaderProgram, Link>, nullptr},
    {"AttachVertexShader", Method<ShaderProgram, AttachVertexShader>, nullptr},
    {"AttachFragShader", Method<ShaderProgram, AttachFragShader>, nullptr},
    {"GetShaderUniforms", Method<ShaderProgram, GetShaderUniforms>, nullptr},
    {"SetUniformInt", Method<ShaderProgram, SetUniformInt>, nullptr},
    {"SetUniformInt4", Method<ShaderProgram, SetUniformInt4>, nullptr},
    {"SetUniformFloat4", Method<ShaderProgram, SetUniformFloat4>, nullptr},
};

const EngineType kShaderProgramType = {"ShaderProgram", NewShaderProgram, kShaderProgramMethods,
                                       gmCountOf(kShaderProgramMethods)};

}  // namespace

void RegisterVertexShaderType(gmMachine* machine) { RegisterEngineType<VertexShader>(machine, kVertexShaderType); }
void RegisterFragShaderType(gmMachine* machine) { RegisterEngineType<FragShader>(machine, kFragShaderType); }
void RegisterShaderProgramType(gmMachine* machine) {
    RegisterEngineType<ShaderProgram>(machine, kShaderProgramType);
}

}  // namespace velm
