/*
 * Gives scripts three object types: the two shader kinds and the program that links them.
 * Constructors build the C++ object and push it on the thread; method functions are wrapped by
 * gmMethod, which passes them the object, and they call its members or push its data. Where
 * arguments are taken they are checked first, so a bad one ends in GM_EXCEPTION before the object
 * is touched. The tables tie these functions to script names, and the Register functions at the
 * end hand each type to a machine.
 */
#include "render/shader_bind.h"

#include "host/bindings.h"
#include "render/shader.h"
#include "render/shader_program.h"

namespace velm {

namespace {

// ---------------------------------------------------------------- shaders

template <class S>
int NewShader(gmThread* t) {
    const char* path;
    if (!gmCheckNumParams(t, 1) || !gmCheckString(t, 0, &path)) return GM_EXCEPTION;
    // The constructor compiles the file, so an error box may hold the script here until the file
    // is fixed. If the box cannot wait, the script still gets an object, with a GL shader that did
    // not compile.
    PushEngineObject(t, new S(path));
    return GM_OK;
}

template <class S>
int GetId(gmThread* t, S* shader) {
    // m_glId is in the Shader base, so one template serves both kinds.
    t->PushInt(static_cast<int>(shader->m_glId));
    return GM_OK;
}

// One table per kind, because gmMethod is instantiated on the type of the object it unpacks.
const gmFunctionEntry kVertexShaderMethods[] = {
    {"GetId", gmMethod<VertexShader, GetId<VertexShader>>, nullptr},
};
const gmFunctionEntry kFragShaderMethods[] = {
    {"GetId", gmMethod<FragShader, GetId<FragShader>>, nullptr},
};

// The count comes from the array itself, so a row added to the table needs no change here.
const EngineType kVertexShaderType = {"VertexShader", NewShader<VertexShader>, kVertexShaderMethods,
                                      gmCountOf(kVertexShaderMethods)};
const EngineType kFragShaderType = {"FragShader", NewShader<FragShader>, kFragShaderMethods,
                                    gmCountOf(kFragShaderMethods)};

// --------------------------------------------------------------- programs

int NewShaderProgram(gmThread* t) {
    // Starts without shaders. A script attaches them, calls Link, and only then has something to
    // use between Begin and End.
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
    // GM_OK follows even when the link fails: the script gets no result to test, only the console
    // line shows it.
    program->Link();
    return GM_OK;
}

int AttachVertexShader(gmThread* t, ShaderProgram* program) {
    VertexShader* shader;
    // ShaderProgram would store any Shader in this slot; the type of this pointer is what ties the
    // argument to the vertex kind.
    if (!gmCheckNumParams(t, 1) || !gmCheckUser(t, 0, &shader)) return GM_EXCEPTION;
    // An attach after Link changes nothing in GL until Link is called again.
    program->AttachVertexShader(shader);
    return GM_OK;
}

int AttachFragShader(gmThread* t, ShaderProgram* program) {
    FragShader* shader;
    // The same check for the fragment slot, again made here because the member takes the base
    // type.
    if (!gmCheckNumParams(t, 1) || !gmCheckUser(t, 0, &shader)) return GM_EXCEPTION;
    program->AttachFragShader(shader);
    return GM_OK;
}

// A table of the active uniforms a setter fits: name = {id = location, type = code}.
int GetShaderUniforms(gmThread* t, ShaderProgram* program) {
    gmMachine* machine = t->GetMachine();
    gmTableObject* result = gmNewTable(machine);
    // On the stack at once, so it is reachable while it fills.
    t->PushTable(result);
    // Both key strings are made once and shared by all the entries.
    const gmVariable idKey = gmVariable::String(gmNewString(machine, "id"));
    const gmVariable typeKey = gmVariable::String(gmNewString(machine, "type"));
    // A vec4 uniform "tint" at location 3 becomes tint = {id = 3, type = 2}. With no fitting
    // uniform the script gets an empty table, not null.
    for (const ShaderProgram::Uniform& u : program->Uniforms()) {
        gmTableObject* entry = gmNewTable(machine);
        entry->Set(machine, idKey, gmVariable::Int(u.location));
        entry->Set(machine, typeKey, gmVariable::Int(u.code));
        result->Set(machine, gmVariable::String(gmNewString(machine, u.name.c_str())),
                    gmVariable::Table(entry));
    }
    return GM_OK;
}

// (location int, values): a location from GetShaderUniforms; as GL's own
// setters they act on the program in use.
int SetUniformInt(gmThread* t, ShaderProgram* program) {
    int location, v;
    // This setter also serves samplers (type code 0): their value is the number of the texture
    // unit to read from.
    if (!gmCheckNumParams(t, 2) || !gmCheckInt(t, 0, &location) || !gmCheckInt(t, 1, &v)) return GM_EXCEPTION;
    program->SetUniformInt(location, v);
    return GM_OK;
}

int SetUniformInt4(gmThread* t, ShaderProgram* program) {
    int location, v[4];
    // The location is parameter 0 and the components are parameters 1 to 4, hence five in all and
    // the 1 + i below.
    if (!gmCheckNumParams(t, 5) || !gmCheckInt(t, 0, &location)) return GM_EXCEPTION;
    // All four components are read before GL is called, so a bad last one leaves the uniform as it
    // was.
    for (int i = 0; i < 4; ++i)
        if (!gmCheckInt(t, 1 + i, &v[i])) return GM_EXCEPTION;
    program->SetUniformInt4(location, v[0], v[1], v[2], v[3]);
    return GM_OK;
}

int SetUniformFloat4(gmThread* t, ShaderProgram* program) {
    int location;
    float v[4];
    if (!gmCheckNumParams(t, 5) || !gmCheckInt(t, 0, &location)) return GM_EXCEPTION;
    // Laid out as in SetUniformInt4; only the check differs, as gmCheckNumber fills floats.
    for (int i = 0; i < 4; ++i)
        if (!gmCheckNumber(t, 1 + i, &v[i])) return GM_EXCEPTION;
    program->SetUniformFloat4(location, v[0], v[1], v[2], v[3]);
    return GM_OK;
}

const gmFunctionEntry kShaderProgramMethods[] = {
    {"Begin", gmMethod<ShaderProgram, Begin>, nullptr},
    {"End", gmMethod<ShaderProgram, End>, nullptr},
    {"Link", gmMethod<ShaderProgram, Link>, nullptr},
    {"AttachVertexShader", gmMethod<ShaderProgram, AttachVertexShader>, nullptr},
    {"AttachFragShader", gmMethod<ShaderProgram, AttachFragShader>, nullptr},
    {"GetShaderUniforms", gmMethod<ShaderProgram, GetShaderUniforms>, nullptr},
    {"SetUniformInt", gmMethod<ShaderProgram, SetUniformInt>, nullptr},
    {"SetUniformInt4", gmMethod<ShaderProgram, SetUniformInt4>, nullptr},
    {"SetUniformFloat4", gmMethod<ShaderProgram, SetUniformFloat4>, nullptr},
};

const EngineType kShaderProgramType = {"ShaderProgram", NewShaderProgram, kShaderProgramMethods,
                                       gmCountOf(kShaderProgramMethods)};

}  // namespace

// The template argument must be the type that the record's constructor and methods were
// instantiated for.
void RegisterVertexShaderType(gmMachine* machine) { RegisterEngineType<VertexShader>(machine, kVertexShaderType); }
void RegisterFragShaderType(gmMachine* machine) { RegisterEngineType<FragShader>(machine, kFragShaderType); }
void RegisterShaderProgramType(gmMachine* machine) {
    RegisterEngineType<ShaderProgram>(machine, kShaderProgramType);
}

}  // namespace velm
