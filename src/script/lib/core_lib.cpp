/*
 * Implements the core functions that scripts call: type queries, collector controls, compiling,
 * threads, signals, states, tables and text output. Each Core_ function reads its parameters from
 * the calling gmThread, pushes at most one result and returns a GM_ code. GM_EXCEPTION reports a
 * failure, while the GM_SYS_ codes ask for the calling thread to yield, sleep, block, change state
 * or end. Nothing is kept here between calls: lasting state lives in the machine, its threads, its
 * type registry and its collector. gmRegisterCoreLibrary hands the table of names and functions to
 * the machine.
 */
#include "script/lib/core_lib.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/api.h"
#include "script/machine.h"  // threads, states and the collector
#include "script/operators.h"

namespace {

gmMachine* M(gmThread* a_thread) { return a_thread->GetMachine(); }

// ----------------------------------------------------------- types

int Core_gmVersion(gmThread* a_thread) {
  a_thread->PushNewString("1.28");
  return GM_OK;
}

// Without a parameter nothing is pushed, and the call still succeeds.
int Core_typeId(gmThread* a_thread) {
  if (a_thread->GetNumParams() > 0) a_thread->PushInt(a_thread->Param(0).m_type);
  return GM_OK;
}

int Core_typeName(gmThread* a_thread) {
  if (a_thread->GetNumParams() > 0) {
    gmStringObject* name = M(a_thread)->GetTypes().TypeNameObject(a_thread->Param(0).m_type);
    // A type without a name object pushes nothing instead of raising an exception.
    if (name) a_thread->PushString(name);
  }
  return GM_OK;
}

int Core_typeRegisterOperator(gmThread* a_thread) {
  int type;
  const char* name;
  gmFunctionObject* function;
  if (!gmCheckNumParams(a_thread, 3) || !gmCheckInt(a_thread, 0, &type) || !gmCheckString(a_thread, 1, &name) ||
      !gmCheckFunction(a_thread, 2, &function)) {
    return GM_EXCEPTION;
  }
  int op = gmOperatorFromName(name);
  gmTypeRegistry& types = M(a_thread)->GetTypes();
  // The tests run left to right, so SetScriptOperator is reached only with an operator number
  // below GM_OP_COUNT and a valid type. A refusal gives the script 0, not an exception; only
  // parameters of the wrong kind raise one.
  bool ok = op < GM_OP_COUNT && types.IsValid(type) && types.SetScriptOperator(type, op, function);
  a_thread->PushInt(ok ? 1 : 0);
  return GM_OK;
}

// typeRegisterVariable(type, name, value): the value may be of any type.
int Core_typeRegisterVariable(gmThread* a_thread) {
  int type;
  const char* name;
  if (!gmCheckNumParams(a_thread, 3) || !gmCheckInt(a_thread, 0, &type) || !gmCheckString(a_thread, 1, &name)) {
    return GM_EXCEPTION;
  }
  gmTypeRegistry& types = M(a_thread)->GetTypes();
  if (types.IsValid(type)) {
    // The collector is held off until the end of this block, so it covers the whole SetMember
    // call. An invalid type id skips the block and is ignored without an error.
    gmGCDisabler off(M(a_thread)->GetGC());
    types.SetMember(type, name, a_thread->Param(2));
  }
  return GM_OK;
}

// -------------------------------------------------------- collector

int Core_sysCollectGarbage(gmThread* a_thread) {
  int force;
  if (!gmOptInt(a_thread, 0, &force, 0)) return GM_EXCEPTION;
  a_thread->PushInt(M(a_thread)->CollectGarbage(force != 0) ? 1 : 0);
  return GM_OK;
}

int Core_sysGetMemoryUsage(gmThread* a_thread) {
  a_thread->PushInt(int(M(a_thread)->GetMemoryUsage()));
  return GM_OK;
}

int Core_sysSetDesiredMemoryUsageHard(gmThread* a_thread) {
  int bytes;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &bytes)) return GM_EXCEPTION;
  M(a_thread)->GetGC().SetDesiredHard(bytes);
  return GM_OK;
}

int Core_sysSetDesiredMemoryUsageSoft(gmThread* a_thread) {
  int bytes;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &bytes)) return GM_EXCEPTION;
  M(a_thread)->GetGC().SetDesiredSoft(bytes);
  return GM_OK;
}

int Core_sysGetDesiredMemoryUsageHard(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetGC().GetDesiredHard());
  return GM_OK;
}

int Core_sysGetDesiredMemoryUsageSoft(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetGC().GetDesiredSoft());
  return GM_OK;
}

int Core_sysSetDesiredMemoryUsageAuto(gmThread* a_thread) {
  int on;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &on)) return GM_EXCEPTION;
  M(a_thread)->GetGC().SetAutoAdjust(on != 0);
  return GM_OK;
}

int Core_sysGetStatsGCNumFullCollects(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetGC().GetFullCollections());
  return GM_OK;
}

int Core_sysGetStatsGCNumIncCollects(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetGC().GetIncrementalCycles());
  return GM_OK;
}

int Core_sysGetStatsGCNumWarnings(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetGC().GetWarnings());
  return GM_OK;
}

int Core_sysIsGCRunning(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetGC().IsRunning() ? 1 : 0);
  return GM_OK;
}

int Core_sysTime(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetTime());
  return GM_OK;
}

// ------------------------------------------------------- compiling

// doString(text[, now, this]).
int Core_doString(gmThread* a_thread) {
  const char* script;
  int runNow;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &script)) return GM_EXCEPTION;
  if (!gmOptInt(a_thread, 1, &runNow, 1)) return GM_EXCEPTION;
  gmVariable self = a_thread->Param(2);
  // The text must outlive a collection the new thread may trigger.
  std::string text = script;
  int id = 0;
  // A non-zero result from RunText becomes an exception and no id is pushed. The run flag defaults
  // to 1, so doString(text) asks for the text to run at once.
  if (M(a_thread)->RunText(text.c_str(), &id, runNow != 0, &self) != 0) return GM_EXCEPTION;
  a_thread->PushInt(id);
  return GM_OK;
}

int Core_globals(gmThread* a_thread) {
  a_thread->PushTable(M(a_thread)->GetGlobals());
  return GM_OK;
}

// --------------------------------------------------------- threads

int Core_threadTime(gmThread* a_thread) {
  a_thread->PushInt(M(a_thread)->GetTime() - a_thread->GetStartTime());
  return GM_OK;
}

// Any value but the id of a live thread gives 0.
int Core_threadIsAlive(gmThread* a_thread) {
  int id;
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  // The && keeps LookupThread from using an unset id when the parameter is not an int; that case
  // ends up as 0 and not as an exception.
  bool alive = gmOptInt(a_thread, 0, &id, 0) && M(a_thread)->LookupThread(id) != nullptr;
  a_thread->PushInt(alive ? 1 : 0);
  return GM_OK;
}

int Core_threadId(gmThread* a_thread) {
  a_thread->PushInt(a_thread->GetId());
  return GM_OK;
}

// Visitor for Core_threadAllIds; a_user is the vector of ids that it passes to VisitThreads.
bool CollectIds(gmThread* a_thread, void* a_user) {
  static_cast<std::vector<int>*>(a_user)->push_back(a_thread->GetId());
  return true;
}

// The ids are gathered first and the table is built after the visit. The collector is held off
// because only a local pointer refers to the new table until it is pushed. Keys count from 0, so
// threads 5 and 9 give 0 = 5 and 1 = 9.
int Core_threadAllIds(gmThread* a_thread) {
  gmMachine* m = M(a_thread);
  std::vector<int> ids;
  m->VisitThreads(CollectIds, &ids);
  gmGCDisabler off(m->GetGC());
  gmTableObject* t = m->AllocTableObject();
  for (size_t i = 0; i < ids.size(); ++i) t->Set(m, gmVariable::Int(int(i)), gmVariable::Int(ids[i]));
  a_thread->PushTable(t);
  return GM_OK;
}

// Ends another thread now, or asks the caller's own end through GM_SYS_KILL.
void EndOther(gmMachine* a_machine, gmThread* a_target) {
  // An executing target is still in the middle of its own run, so it is only flagged here and must
  // not be torn down under its own feet. Any other thread is killed on the spot.
  if (a_target->m_executing)
    a_target->m_killRequested = true;
  else
    a_machine->KillThread(a_target);
}

// An omitted id reads as 0, which means the caller just as its own id does. The caller is never
// killed directly, since this call is still running on it; the return code asks for its end. An id
// without a thread is ignored.
int Core_threadKill(gmThread* a_thread) {
  int id;
  if (!gmOptInt(a_thread, 0, &id, 0)) return GM_EXCEPTION;
  if (id == 0 || id == a_thread->GetId()) return GM_SYS_KILL;
  if (gmThread* t = M(a_thread)->LookupThread(id)) EndOther(M(a_thread), t);
  return GM_OK;
}

// Carries the choice into CollectKillable and the chosen ids out of it. m_group is not looked at
// when m_anyGroup is set. Ids are kept instead of pointers, so that each thread can be looked up
// afresh before it is ended.
struct KillFilter {
  gmThread* m_caller;
  bool m_anyGroup;
  int m_group;
  std::vector<int> m_ids;
};

// Picks running, sleeping and blocked threads that match the filter. The caller is left out,
// because its end has to go through the return code of the function that started the search.
bool CollectKillable(gmThread* a_thread, void* a_user) {
  auto* f = static_cast<KillFilter*>(a_user);
  gmThreadState s = a_thread->GetState();
  if (a_thread == f->m_caller) return true;
  if (s != GM_THREAD_RUNNING && s != GM_THREAD_SLEEPING && s != GM_THREAD_BLOCKED) return true;
  if (!f->m_anyGroup && a_thread->GetGroup() != f->m_group) return true;
  f->m_ids.push_back(a_thread->GetId());
  return true;
}

// Works in two passes so that no thread is killed while VisitThreads is still walking them. A
// thread that has gone by the time its id comes up is skipped.
void KillMatching(gmMachine* a_machine, KillFilter& a_filter) {
  a_machine->VisitThreads(CollectKillable, &a_filter);
  for (int id : a_filter.m_ids)
    if (gmThread* t = a_machine->LookupThread(id)) EndOther(a_machine, t);
}

// The filter leaves the caller out, so a non-zero andSelf ends it through the return code, after
// the others have been dealt with.
int Core_threadKillAll(gmThread* a_thread) {
  int andSelf;
  if (!gmOptInt(a_thread, 0, &andSelf, 0)) return GM_EXCEPTION;
  KillFilter f{a_thread, true, 0, {}};
  KillMatching(M(a_thread), f);
  return andSelf != 0 ? GM_SYS_KILL : GM_OK;
}

int Core_threadGroup(gmThread* a_thread) {
  a_thread->PushInt(a_thread->GetGroup());
  return GM_OK;
}

// The caller's own membership is tested last, as the filter skips it. If the caller is in group 3,
// killing group 3 deals with the other members first and then returns GM_SYS_KILL.
int Core_threadKillGroup(gmThread* a_thread) {
  int group;
  if (!gmCheckInt(a_thread, 0, &group)) return GM_EXCEPTION;
  KillFilter f{a_thread, false, group, {}};
  KillMatching(M(a_thread), f);
  return a_thread->GetGroup() == group ? GM_SYS_KILL : GM_OK;
}

int Core_threadSetGroup(gmThread* a_thread) {
  int group;
  if (!gmCheckInt(a_thread, 0, &group)) return GM_EXCEPTION;
  a_thread->SetGroup(group);
  return GM_OK;
}

// thread(function, ...): the function value itself is handed to the new thread.
int Core_thread(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckParam(a_thread, 0, GM_FUNCTION)) return GM_EXCEPTION;
  gmMachine* m = M(a_thread);
  int id = 0;
  gmThread* t = m->NewThread(&id);
  // Base + 1 steps over the function itself, so thread(f, 10, 20) passes the two values 10 and 20.
  // The new thread's call also gets the caller's `this`.
  m->PushCall(t, *a_thread->GetThis(), a_thread->Param(0), a_thread->GetBase() + 1,
              a_thread->GetNumParams() - 1);
  a_thread->PushInt(id);
  return GM_OK;
}

// Yield and exit do no work themselves; the returned code carries the whole request.
int Core_yield(gmThread*) { return GM_SYS_YIELD; }

int Core_exit(gmThread*) { return GM_SYS_KILL; }

int Core_assert(gmThread* a_thread) {
  // The raw bits are tested whatever the type of the value, and a missing parameter fails too. The
  // message is fetched and logged only on failure.
  if (a_thread->GetNumParams() > 0 && a_thread->Param(0).m_bits != 0) return GM_OK;
  const char* message;
  if (!gmOptString(a_thread, 1, &message, "assert failed")) return GM_EXCEPTION;
  M(a_thread)->AddLogEntry("%s", message);
  return GM_EXCEPTION;
}

// sleep(seconds): an int or a float; any other value sleeps for no time.
int Core_sleep(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  const gmVariable& v = a_thread->Param(0);
  // 64 bits, then clamped: a delay past the last representable wake time
  // (infinity too) sleeps until then instead of wrapping into the past.
  int64_t ms = 0;
  if (v.m_type == GM_INT) {
    ms = int64_t(v.m_int) * 1000;
  } else if (v.m_type == GM_FLOAT) {
    float f = v.m_float * 1000.0f;
    // Rounded down; NaN and delays below the int range sleep for no time.
    if (f >= 2147483648.0f) {
      // Clamped before any conversion, because casting a float outside the target's range is
      // undefined and infinity would end up there.
      ms = INT32_MAX;
    } else if (f >= -2147483648.0f) {
      ms = int64_t(f);
      // The cast cuts towards zero, so a negative fraction needs one more step down: -1.5 becomes
      // -1 and then -2. Positive values are already rounded down by the cast.
      if (float(ms) > f) --ms;
    }
  }
  int64_t wake = int64_t(M(a_thread)->GetTime()) + ms;
  // For example, one second from time 2147483000 would be 2147484000, which is cut to 2147483647.
  if (wake > INT32_MAX) wake = INT32_MAX;
  if (wake < INT32_MIN) wake = INT32_MIN;
  a_thread->SetWakeTime(int(wake));
  return GM_SYS_SLEEP;
}

// Parameter 0 is the value to signal. The optional id is passed as 0 when omitted, and the
// caller's own id goes along as the last argument.
int Core_signal(gmThread* a_thread) {
  int id;
  if (!gmCheckNumParams(a_thread, 1) || !gmOptInt(a_thread, 1, &id, 0)) return GM_EXCEPTION;
  M(a_thread)->SignalValue(a_thread->Param(0), id, a_thread->GetId());
  return GM_OK;
}

// Shared body of block and endon, which offers all parameters to BlockOnValues in one call. A
// result of 0 or more is the index of a parameter: that value is pushed and the thread goes on
// without waiting, so a result of 1 for block(a, b) returns b. Negative results are either one of
// the two errors below or mean that the thread is now registered.
int BlockOrEndon(gmThread* a_thread, bool a_endon) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  gmMachine* m = M(a_thread);
  int r = m->BlockOnValues(a_thread, a_thread->GetBase(), a_thread->GetNumParams(), a_endon);
  if (r >= 0) {
    a_thread->Push(a_thread->Param(r));
    return GM_OK;
  }
  if (r == gmMachine::GM_BLOCK_NULL) {
    m->AddLogEntry("cannot block on null");
    return GM_EXCEPTION;
  }
  // Unlike a null value, a duplicate ends the calling thread instead of raising an exception.
  if (r == gmMachine::GM_BLOCK_DUPLICATE) {
    m->AddLogEntry("block or endon already set for thread");
    return GM_SYS_KILL;
  }
  // Only block has to wait now; after endon the thread carries on with its values registered.
  return a_endon ? GM_OK : GM_SYS_BLOCK;
}

int Core_block(gmThread* a_thread) { return BlockOrEndon(a_thread, false); }
int Core_endon(gmThread* a_thread) { return BlockOrEndon(a_thread, true); }

// ---------------------------------------------------------- states

int Core_stateSet(gmThread* a_thread) {
  gmFunctionObject* state;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckFunction(a_thread, 0, &state)) return GM_EXCEPTION;
  // The state's parameters start after the function, at base + 1, and the thread keeps its `this`
  // and its group. The last argument is true because the thread changes its own state;
  // Core_stateSetOnThread passes false. The GM_SYS_STATE return must follow, as GM_OK would not
  // report the change.
  M(a_thread)->EnterState(a_thread, *a_thread->GetThis(), state, a_thread->GetBase() + 1,
                          a_thread->GetNumParams() - 1, a_thread->GetGroup(), true);
  return GM_SYS_STATE;
}

int Core_stateSetOnThread(gmThread* a_thread) {
  int id;
  gmFunctionObject* state;
  if (!gmCheckNumParams(a_thread, 2) || !gmCheckInt(a_thread, 0, &id) || !gmCheckFunction(a_thread, 1, &state)) {
    return GM_EXCEPTION;
  }
  gmMachine* m = M(a_thread);
  // A thread changes its own state through Core_stateSet, which returns GM_SYS_STATE; this
  // function has no such return, so the request is refused with a message.
  if (id == a_thread->GetId()) {
    m->AddLogEntry("use setstate() on own thread");
    return GM_EXCEPTION;
  }
  gmThread* target = m->LookupThread(id);
  // A thread that is in the middle of its own run (it started this one) keeps
  // its stack: changing it under its feet is not possible.
  if (!target || target->m_executing) return GM_OK;
  // The `this` of the target thread's current call.
  gmVariable self = gmVariable::Null();
  // `this` lies two slots below the base, so a base under 2 has no such slot, and the top must lie
  // above the slot for it to be in use. With m_base 5, slot 3 is read only if m_top is at least 4;
  // otherwise `this` stays null.
  if (target->m_base >= 2 && target->m_top >= target->m_base - 1) self = target->m_stack[target->m_base - 2];
  // The parameters are read from the caller's stack, after the id and the function. The group
  // passed is the caller's too, not the one the target had.
  m->EnterState(target, self, state, a_thread->GetBase() + 2, a_thread->GetNumParams() - 2,
                a_thread->GetGroup(), false);
  return GM_OK;
}

// Looks up a state function for the caller or for the thread with the given id. A missing thread,
// missing state data and an unset function all give null, so a script cannot tell them apart.
int StateQuery(gmThread* a_thread, bool a_last) {
  gmThread* t = a_thread;
  // The thread id is optional, but when passed it must be an int (with the message).
  if (a_thread->GetNumParams() > 0) {
    int id;
    if (!gmCheckInt(a_thread, 0, &id)) return GM_EXCEPTION;
    t = M(a_thread)->LookupThread(id);
  }
  gmStateData* data = t ? M(a_thread)->GetStateData(t) : nullptr;
  gmFunctionObject* f = data ? (a_last ? data->m_last : data->m_current) : nullptr;
  if (f)
    a_thread->PushFunction(f);
  else
    a_thread->PushNull();
  return GM_OK;
}

int Core_stateGet(gmThread* a_thread) { return StateQuery(a_thread, false); }
int Core_stateGetLast(gmThread* a_thread) { return StateQuery(a_thread, true); }

int Core_stateSetExitFunction(gmThread* a_thread) {
  gmFunctionObject* onExit;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckFunction(a_thread, 0, &onExit)) return GM_EXCEPTION;
  M(a_thread)->SetStateExitFunction(a_thread, onExit);
  return GM_OK;
}

// ---------------------------------------------------------- tables

int Core_tableCount(gmThread* a_thread) {
  gmTableObject* table;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckTable(a_thread, 0, &table)) return GM_EXCEPTION;
  a_thread->PushInt(table->Count());
  return GM_OK;
}

int Core_tableDuplicate(gmThread* a_thread) {
  gmTableObject* table;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckTable(a_thread, 0, &table)) return GM_EXCEPTION;
  gmMachine* m = M(a_thread);
  // Held off until the copy is pushed, since before that nothing on the thread's stack refers to
  // it.
  gmGCDisabler off(m->GetGC());
  a_thread->PushTable(table->Duplicate(m));
  return GM_OK;
}

// ---------------------------------------------------- print, format

int Core_print(gmThread* a_thread) {
  const int n = a_thread->GetNumParams();
  if (n == 0) return GM_OK;
  std::string line;
  char buffer[256];
  // Strings are appended by their stored length and so are not limited by the buffer, which serves
  // the other types. A space follows each value, the last one included: print("a", "b") builds "a
  // b ".
  for (int i = 0; i < n; ++i) {
    const gmVariable& v = a_thread->Param(i);
    if (v.m_type == GM_STRING) {
      line.append(v.GetStringObject()->GetString(), size_t(v.GetStringObject()->GetLength()));
    } else {
      line += gmDisplayText(M(a_thread), v, buffer, sizeof buffer);
    }
    line += ' ';
  }
  M(a_thread)->Print(line.c_str());
  return GM_OK;
}

// Digits come out lowest first, so they are stored and then appended in reverse: 6 stores 0, 1, 1
// and appends 110. Zero is handled first because the loop would give it no digits. A 32-bit value
// fills at most 32 of the 33 places.
void AppendBinary(std::string& a_out, uint32_t a_value) {
  if (a_value == 0) {
    a_out += '0';
    return;
  }
  char digits[33];
  int n = 0;
  while (a_value) {
    digits[n++] = char('0' + (a_value & 1u));
    a_value >>= 1;
  }
  while (n) a_out += digits[--n];
}

// format(text, ...): the arguments of the conversions are checked as the
// text reaches them, with format's own messages.
int Core_format(gmThread* a_thread) {
  gmStringObject* fmt;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &fmt)) return GM_EXCEPTION;
  const char* f = fmt->GetString();
  const int len = fmt->GetLength();
  std::string out;
  // Set by each literal character and each accepted conversion, even one that adds no text, so
  // that an empty string can be told from no output at all.
  bool wrote = false;
  // Parameter 0 is the text itself, so the first conversion takes parameter 1, which is also how
  // the error messages count.
  int arg = 1;
  char buffer[512];
  for (int i = 0; i < len; ++i) {
    if (f[i] != '%') {
      out += f[i];
      wrote = true;
      continue;
    }
    // A single % at the end of the text is dropped.
    if (++i >= len) break;
    // The one character after % is the whole conversion; width and precision are not parsed. In
    // "%5d" the 5 is an unknown conversion and is dropped, and the d is then copied as plain text.
    const char spec = f[i];
    if (spec == '%') {
      out += '%';
      wrote = true;
      continue;
    }
    // Setting this bit turns an ASCII capital into its small letter, so %D acts as %d, and %X also
    // writes small hex digits.
    const char lower = char(spec | 0x20);
    const bool intSpec = lower == 'd' || lower == 'u' || lower == 'x' || lower == 'c' || lower == 'b';
    const bool floatSpec = lower == 'e' || lower == 'f' || lower == 'g';
    if (!intSpec && !floatSpec && lower != 's') continue;  // unknown: dropped, no argument used
    const gmVariable& v = a_thread->Param(arg);
    // Ints and floats are not converted into each other: %f with the int 3 raises an exception, as
    // does %d with 3.0.
    if (intSpec && v.m_type != GM_INT) {
      M(a_thread)->AddLogEntry("expected int as param %d", arg);
      return GM_EXCEPTION;
    }
    if (floatSpec && v.m_type != GM_FLOAT) {
      M(a_thread)->AddLogEntry("expected float as param %d", arg);
      return GM_EXCEPTION;
    }
    ++arg;
    wrote = true;
    switch (lower) {
      case 'd': std::snprintf(buffer, sizeof buffer, "%d", v.m_int); out += buffer; break;
      case 'u': std::snprintf(buffer, sizeof buffer, "%u", uint32_t(v.m_int)); out += buffer; break;
      case 'x': std::snprintf(buffer, sizeof buffer, "%x", uint32_t(v.m_int)); out += buffer; break;
      case 'c': out += char(v.m_int); break;
      case 'b': AppendBinary(out, uint32_t(v.m_int)); break;
      case 'e': std::snprintf(buffer, sizeof buffer, "%e", double(v.m_float)); out += buffer; break;
      case 'f': {
        // Large floats print long with %f: measure first.
        int n = std::snprintf(nullptr, 0, "%f", double(v.m_float));
        // The extra character is room for the terminator that snprintf writes; the resize below
        // removes it again.
        std::string s(size_t(n) + 1, '\0');
        std::snprintf(&s[0], s.size(), "%f", double(v.m_float));
        s.resize(size_t(n));
        out += s;
        break;
      }
      case 'g': std::snprintf(buffer, sizeof buffer, "%g", double(v.m_float)); out += buffer; break;
      case 's':
        // Any other type adds nothing but still uses up its argument, so format("%s", 5) gives an
        // empty string and not null.
        if (v.m_type == GM_STRING)
          out.append(v.GetStringObject()->GetString(), size_t(v.GetStringObject()->GetLength()));
        break;
    }
  }
  if (!wrote) return GM_OK;  // nothing written at all: null
  // The length check has to come before the size is narrowed to int for the push.
  gmCheckStringLength(M(a_thread), out.size());
  a_thread->PushNewString(out.data(), int(out.size()));
  return GM_OK;
}

// Pairs the names scripts use with the functions above. Adding or removing an entry means changing
// the count in the static_assert below as well.
const gmFunctionEntry kCoreLibrary[] = {
    {"gmVersion", Core_gmVersion, nullptr},
    {"typeId", Core_typeId, nullptr},
    {"typeName", Core_typeName, nullptr},
    {"typeRegisterOperator", Core_typeRegisterOperator, nullptr},
    {"typeRegisterVariable", Core_typeRegisterVariable, nullptr},
    {"sysCollectGarbage", Core_sysCollectGarbage, nullptr},
    {"sysGetMemoryUsage", Core_sysGetMemoryUsage, nullptr},
    {"sysSetDesiredMemoryUsageHard", Core_sysSetDesiredMemoryUsageHard, nullptr},
    {"sysSetDesiredMemoryUsageSoft", Core_sysSetDesiredMemoryUsageSoft, nullptr},
    {"sysGetDesiredMemoryUsageHard", Core_sysGetDesiredMemoryUsageHard, nullptr},
    {"sysGetDesiredMemoryUsageSoft", Core_sysGetDesiredMemoryUsageSoft, nullptr},
    {"sysSetDesiredMemoryUsageAuto", Core_sysSetDesiredMemoryUsageAuto, nullptr},
    {"sysGetStatsGCNumFullCollects", Core_sysGetStatsGCNumFullCollects, nullptr},
    {"sysGetStatsGCNumIncCollects", Core_sysGetStatsGCNumIncCollects, nullptr},
    {"sysGetStatsGCNumWarnings", Core_sysGetStatsGCNumWarnings, nullptr},
    {"sysIsGCRunning", Core_sysIsGCRunning, nullptr},
    {"sysTime", Core_sysTime, nullptr},
    {"doString", Core_doString, nullptr},
    {"globals", Core_globals, nullptr},
    {"threadTime", Core_threadTime, nullptr},
    {"threadIsAlive", Core_threadIsAlive, nullptr},
    {"threadId", Core_threadId, nullptr},
    {"threadAllIds", Core_threadAllIds, nullptr},
    {"threadKill", Core_threadKill, nullptr},
    {"threadKillAll", Core_threadKillAll, nullptr},
    {"threadGroup", Core_threadGroup, nullptr},
    {"threadKillGroup", Core_threadKillGroup, nullptr},
    {"threadSetGroup", Core_threadSetGroup, nullptr},
    {"thread", Core_thread, nullptr},
    {"yield", Core_yield, nullptr},
    {"exit", Core_exit, nullptr},
    {"assert", Core_assert, nullptr},
    {"sleep", Core_sleep, nullptr},
    {"signal", Core_signal, nullptr},
    {"block", Core_block, nullptr},
    {"endon", Core_endon, nullptr},
    {"stateSet", Core_stateSet, nullptr},
    {"stateSetOnThread", Core_stateSetOnThread, nullptr},
    {"stateGet", Core_stateGet, nullptr},
    {"stateGetLast", Core_stateGetLast, nullptr},
    {"stateSetExitFunction", Core_stateSetExitFunction, nullptr},
    {"tableCount", Core_tableCount, nullptr},
    {"tableDuplicate", Core_tableDuplicate, nullptr},
    {"print", Core_print, nullptr},
    {"format", Core_format, nullptr},
};

static_assert(sizeof(kCoreLibrary) / sizeof(kCoreLibrary[0]) == 45, "the core library has 45 functions");

}  // namespace

// The count is computed from the array, so it follows the table. The table has static storage, so
// its entries stay valid after this call returns.
void gmRegisterCoreLibrary(gmMachine* a_machine) {
  a_machine->AddLibrary(nullptr, kCoreLibrary, int(sizeof(kCoreLibrary) / sizeof(kCoreLibrary[0])));
}
