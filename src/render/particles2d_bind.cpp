/*
 * Makes Particles2d usable from scripts, through methods and through member access. The two dot
 * operators find a name in the class's own property table and read or write the field according to
 * its kind, so a new property of an existing kind needs no change here. Update and Emit pass on a
 * random source that draws from the script machine's generator. NumParticles, NumParticlesMax and
 * UpdateTime only report fields.
 */
#include "render/particles2d_bind.h"

#include <cstring>

#include "host/bindings.h"
#include "render/particles2d.h"

namespace velm {

namespace {

// Particles2d([capacity int = 512]): another type fails without a message.
int NewParticles2d(gmThread* t) {
    int capacity;
    if (!gmOptInt(t, 0, &capacity, 512)) return GM_EXCEPTION;
    // The capacity needs no check here, as the constructor clamps it.
    PushEngineObject(t, new Particles2d(capacity));
    return GM_OK;
}

int Draw(gmThread*, Particles2d* effect) {
    effect->Draw();
    return GM_OK;
}

int Update(gmThread* t, Particles2d* effect) {
    float dt;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &dt)) return GM_EXCEPTION;
    effect->Update(dt, MachineRandomSource(t->GetMachine()));
    return GM_OK;
}

int Emit(gmThread* t, Particles2d* effect) {
    int count;
    if (!gmCheckNumParams(t, 1) || !gmCheckInt(t, 0, &count)) return GM_EXCEPTION;
    effect->Emit(count, MachineRandomSource(t->GetMachine()));
    return GM_OK;
}

int NumParticles(gmThread* t, Particles2d* effect) {
    t->PushInt(effect->m_count);
    return GM_OK;
}

int NumParticlesMax(gmThread* t, Particles2d* effect) {
    // This can exceed the capacity given at construction, because Emit enlarges a pool that is too
    // small.
    t->PushInt(effect->m_capacity);
    return GM_OK;
}

int UpdateTime(gmThread* t, Particles2d* effect) {
    // Milliseconds measured by the latest Update, or 0 before the first.
    t->PushFloat(effect->m_updateTime);
    return GM_OK;
}

const char* MemberName(const gmVariable& name) {
    // The type is tested first because only a string variable has a string object to read.
    return name.m_type == GM_STRING ? name.GetStringObject()->GetString() : "";
}

// effect.name: the property as a value of its type; other names give null,
// so the methods are found next.
void GetDot(gmThread* t, gmVariable* operands) {
    // operands[0] brings the object in and takes the result out, so the effect is fetched before
    // the slot is overwritten. An operand that yields no effect ends as null, just like an unknown
    // name.
    Particles2d* effect = gmUserValue<Particles2d>(t, operands[0]);
    const Particles2d::Property* p = effect ? Particles2d::FindProperty(MemberName(operands[1])) : nullptr;
    if (!p) {
        operands[0].SetNull();
        return;
    }
    // Each cast below has to name the type that the table's kind stands for; the pointer itself
    // carries no type.
    const void* data = p->field(effect);
    switch (p->kind) {
    case Particles2d::Kind::kFloat: operands[0] = gmVariable::Float(*static_cast<const float*>(data)); break;
    case Particles2d::Kind::kInt: operands[0] = gmVariable::Int(*static_cast<const int32_t*>(data)); break;
    case Particles2d::Kind::kVec2: {
        const Vec2& v = *static_cast<const Vec2*>(data);
        operands[0] = gmVariable::Vec2(v.x, v.y);
        break;
    }
    case Particles2d::Kind::kVec3: {
        const Vec3& v = *static_cast<const Vec3*>(data);
        operands[0] = gmVariable::Vec3(v.x, v.y, v.z);
        break;
    }
    }
}

// effect.name = value. Numbers are converted between int and float (an int
// stored as a float's bits would be a wrong value); a vector of the wrong
// size or another type is refused with a message and changes nothing. An
// unknown name is logged; the script goes on either way.
void SetDot(gmThread* t, gmVariable* operands) {
    Particles2d* effect = gmUserValue<Particles2d>(t, operands[0]);
    if (!effect) return;
    // The name is the third operand here, with the new value in the second; in GetDot the name is
    // the second.
    const char* name = MemberName(operands[2]);
    const Particles2d::Property* p = Particles2d::FindProperty(name);
    if (!p) {
        gmLog(t->GetMachine(), "Setting invalid property %s", name);
        return;
    }
    const gmVariable& v = operands[1];
    void* data = p->field(effect);
    bool ok = false;
    switch (p->kind) {
    case Particles2d::Kind::kFloat:
        // The assignment inside the condition keeps the outcome of the type test for the message
        // at the end, and the field is written only when it passed. An int 3 given to a float
        // property is stored as 3.0.
        if ((ok = gmIsNumber(v))) *static_cast<float*>(data) = gmToFloat(v);
        break;
    case Particles2d::Kind::kInt:
        if ((ok = gmIsNumber(v)))
            *static_cast<int32_t*>(data) = v.m_type == GM_INT ? v.m_int : gmFloatToIntOrZero(v.m_float);
        break;
    case Particles2d::Kind::kVec2:
        // A vector variable keeps x in m_float, y in m_y and z in m_z. A v3 is not shortened to
        // fit a v2 property.
        if ((ok = v.m_type == GM_VEC2)) *static_cast<Vec2*>(data) = {v.m_float, v.m_y};
        break;
    case Particles2d::Kind::kVec3:
        if ((ok = v.m_type == GM_VEC3)) *static_cast<Vec3*>(data) = {v.m_float, v.m_y, v.m_z};
        break;
    }
    if (!ok) gmLog(t->GetMachine(), "Setting Particles2d property '%s' as invalid type", name);
}

const gmFunctionEntry kParticles2dMethods[] = {
    {"Draw", gmMethod<Particles2d, Draw>, nullptr},
    {"Update", gmMethod<Particles2d, Update>, nullptr},
    {"Emit", gmMethod<Particles2d, Emit>, nullptr},
    {"NumParticles", gmMethod<Particles2d, NumParticles>, nullptr},
    {"NumParticlesMax", gmMethod<Particles2d, NumParticlesMax>, nullptr},
    {"UpdateTime", gmMethod<Particles2d, UpdateTime>, nullptr},
};

const gmOperatorEntry kParticles2dOperators[] = {
    {GM_OP_GETDOT, GetDot},
    {GM_OP_SETDOT, SetDot},
};

const EngineType kParticles2dType = {"Particles2d",         NewParticles2d,         kParticles2dMethods,
                                     gmCountOf(kParticles2dMethods), kParticles2dOperators,
                                     gmCountOf(kParticles2dOperators)};

}  // namespace

RandomSource MachineRandomSource(gmMachine* machine) {
    // The lambda captures nothing, so it fits the plain function pointer in RandomSource, and the
    // machine travels as its state. The source holds just that pointer, so the machine must
    // outlive it.
    return {[](void* m) { return static_cast<float>(gmRand(static_cast<gmMachine*>(m))) / 32767.0f; }, machine};
}

void RegisterParticles2dType(gmMachine* machine) { RegisterEngineType<Particles2d>(machine, kParticles2dType); }

}  // namespace velm
