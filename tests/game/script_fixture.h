#pragma once
// The script side of a scenery type's tests: a fresh machine with the
// standard libraries and the type(s) a test registers, a runner that hands
// back what the machine logged, and the argument cases each on a machine of
// its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "arg_case.h"
#include "render/gl_env.h"
#include "script/lib/standard_libs.h"
#include "script/machine.h"

namespace scenery_test {

class ScriptFixture : public ::testing::Test {
protected:
    // The types under test (after the standard libraries).
    virtual void RegisterTypes(gmMachine* machine) = 0;
    // Globals every run sees first.
    virtual const char* Prelude() const { return ""; }

    void SetUp() override {
        velm_test::ResetState();
        m = std::make_unique<gmMachine>();
        gmRegisterStandardLibraries(m.get());
        RegisterTypes(m.get());
    }
    void TearDown() override { m.reset(); }

    std::string Run(const std::string& text) {
        const std::string all = Prelude() + text;
        m->RunText(all.c_str());
        std::string log;
        for (const std::string& e : m->GetLog()) log += e;
        m->ClearLog();
        return log;
    }
    gmVariable Global(const char* name) { return m->GetGlobal(name); }

    // Each case on a fresh machine; the case ran through when a global set
    // after it exists.
    template <size_t N>
    void RunArgCases(const ArgCase (&cases)[N]) {
        for (const ArgCase& c : cases) {
            SetUp();
            const std::string log = Run(std::string(c.call) + ";\nglobal g_done = 1;");
            ExpectArgCase(c, log, Global("g_done").m_type == GM_INT);
            TearDown();
        }
    }

    std::unique_ptr<gmMachine> m;
};

}  // namespace scenery_test
