// Shared helpers for the script runtime tests: a machine with a thread and
// short constructors for values.
#pragma once

#include <string>
#include <vector>

#include "script/machine.h"
#include "script/operators.h"
#include "script/thread.h"

// Gives a test one machine with a thread on it and short ways to make values. Strings and tables
// from S and NewTable are not rooted by these helpers; a test pushes them into roots, which the
// root scan hook marks for the collector.
struct ScriptFixtureBase {
  gmMachine machine;
  // Declared after machine because it is constructed with machine's address.
  gmThread thread{&machine};
  std::vector<gmVariable> roots;  // extra roots the collector sees

  ScriptFixtureBase() {
    machine.GetHooks().m_rootScan = [](gmMachine*, gmGarbageCollector* gc, void* user) {
      for (const gmVariable& v : *static_cast<std::vector<gmVariable>*>(user)) gc->MarkVariable(v);
    };
    // The hook keeps the address of this member, so the fixture must stay where it was
    // constructed.
    machine.GetHooks().m_rootScanUser = &roots;
  }

  gmVariable S(const char* text) { return gmVariable::String(machine.AllocStringObject(text)); }
  gmVariable NewTable() { return gmVariable::Table(machine.AllocTableObject()); }
  std::string Text(const gmVariable& v) {
    char buf[256];
    // The std::string return value copies the text before buf goes out of scope.
    return gmDisplayText(&machine, v, buf, sizeof(buf));
  }
  std::string LastLog() const {
    return machine.GetLog().empty() ? std::string() : machine.GetLog().back();
  }
};

inline gmVariable I(int i) { return gmVariable::Int(i); }
inline gmVariable F(float f) { return gmVariable::Float(f); }
inline gmVariable V2(float x, float y) { return gmVariable::Vec2(x, y); }
inline gmVariable V3(float x, float y, float z) { return gmVariable::Vec3(x, y, z); }
inline gmVariable N() { return gmVariable::Null(); }
