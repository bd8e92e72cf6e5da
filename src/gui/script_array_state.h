#pragma once
// A table view's open path kept in a script "array", read and written
// through the array type's own index operators.
#include <cstdint>

#include "gui/imgui.h"
#include "script/api.h"

namespace velm {

class ScriptArrayState : public TableViewState {
public:
    // `array` must be a value of the machine's array type; the thread is the
    // one the call runs on (the operators reach the machine through it).
    ScriptArrayState(gmThread* thread, const gmVariable& array);

    // The machine's id of the "array" type; -1 before it is registered.
    static int TypeId(gmMachine* machine);

    int32_t Length() const override;
    int32_t Named(int32_t d) const override;
    void SetInt(int32_t d, int32_t value) override;

private:
    gmThread* m_thread;
    gmVariable m_array;
};

}  // namespace velm
