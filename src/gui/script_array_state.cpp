/*
 * Reads and writes a script array through the machine's own length hook and index operators,
 * looked up again at each call, so a missing one yields 0 or no write.
 */
#include "gui/script_array_state.h"

#include "script/machine.h"
#include "script/thread.h"
#include "script/types.h"
#include "script/user_object.h"

namespace velm {

ScriptArrayState::ScriptArrayState(gmThread* thread, const gmVariable& array) : m_thread(thread), m_array(array) {}

int ScriptArrayState::TypeId(gmMachine* machine) {
    return machine->GetArrayHooks().m_type;
}

int32_t ScriptArrayState::Length() const {
    gmMachine* machine = m_thread->GetMachine();
    const gmArrayHooks& array = machine->GetArrayHooks();
    // A value of another type counts as empty, which also keeps the hook from getting a foreign
    // user object.
    if (!array.m_length || m_array.m_type != array.m_type) return 0;
    return array.m_length(m_array.GetUserObject());
}

int32_t ScriptArrayState::Named(int32_t d) const {
    gmMachine* machine = m_thread->GetMachine();
    gmOperatorFunction get = machine->GetTypes().GetNativeOperator(m_array.m_type, GM_OP_GETIND);
    if (!get) return 0;
    gmVariable operands[2] = {m_array, gmVariable::Int(d)};
    get(m_thread, operands);
    // The operator leaves its result in operands[0], over the array; only the low 32 bits are
    // kept, whatever the element's type.
    return static_cast<int32_t>(operands[0].m_bits);
}

void ScriptArrayState::SetInt(int32_t d, int32_t value) {
    gmMachine* machine = m_thread->GetMachine();
    gmOperatorFunction set = machine->GetTypes().GetNativeOperator(m_array.m_type, GM_OP_SETIND);
    if (!set) return;
    gmVariable operands[3] = {m_array, gmVariable::Int(d), gmVariable::Int(value)};
    set(m_thread, operands);
}

}  // namespace velm
