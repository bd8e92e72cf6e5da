// Cost of the runtime's hot paths: table get/set and string interning.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "script/machine.h"

namespace {

// The table outlives the timed loop: the first pass inserts keys 0 to n-1, and later passes
// overwrite those same keys.
void BM_TableSetIntKeys(benchmark::State& state) {
  gmMachine m;
  gmTableObject* t = m.AllocTableObject();
  const int n = int(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) t->Set(&m, gmVariable::Int(i), gmVariable::Int(i));
  }
  // Counted per Set call, so the rates for the three sizes compare directly.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TableSetIntKeys)->Arg(16)->Arg(1024)->Arg(65536);

void BM_TableGetIntKeys(benchmark::State& state) {
  gmMachine m;
  gmTableObject* t = m.AllocTableObject();
  const int n = int(state.range(0));
  // Filled before the timed loop, so that only Get is measured.
  for (int i = 0; i < n; ++i) t->Set(&m, gmVariable::Int(i), gmVariable::Int(i));
  int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) sum += t->Get(gmVariable::Int(i)).m_int;
  }
  // Without a use of the sum, the compiler could drop the lookups as dead code.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TableGetIntKeys)->Arg(16)->Arg(1024)->Arg(65536);

void BM_TableGetStringKeys(benchmark::State& state) {
  gmMachine m;
  gmTableObject* t = m.AllocTableObject();
  std::vector<gmVariable> keys;
  char text[32];
  for (int i = 0; i < 64; ++i) {
    // The keys are made ahead of the loop, so building and interning the texts stays out of the
    // lookup time.
    std::snprintf(text, sizeof text, "member%d", i);
    keys.push_back(gmVariable::String(m.AllocStringObject(text)));
    t->Set(&m, keys.back(), gmVariable::Int(i));
  }
  int64_t sum = 0;
  for (auto _ : state) {
    for (const gmVariable& k : keys) sum += t->Get(k).m_int;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_TableGetStringKeys);

// Insert then remove: the steady state of a table used as a work queue.
void BM_TableSetRemove(benchmark::State& state) {
  gmMachine m;
  gmTableObject* t = m.AllocTableObject();
  int i = 0;
  for (auto _ : state) {
    t->Set(&m, gmVariable::Int(i), gmVariable::Int(i));
    // Setting null removes the key. The first eight passes name keys -8 to -1, which were never
    // set; the pass with i = 8 removes key 0 and leaves 1 to 8, so eight keys remain after each
    // later pass.
    t->Set(&m, gmVariable::Int(i - 8), gmVariable::Null());
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TableSetRemove);

// Interning a text that already exists (what every "a" + b with a known result does).
void BM_InternExisting(benchmark::State& state) {
  gmMachine m;
  char text[32];
  std::vector<std::vector<char>> texts;
  for (int i = 0; i < 1024; ++i) {
    int n = std::snprintf(text, sizeof text, "identifier_%d", i);
    // snprintf's count leaves out the terminator; the extra one copies it too, since data() is
    // later passed without a length.
    texts.emplace_back(text, text + n + 1);
    m.AllocPermanantStringObject(text);
  }
  size_t i = 0;
  for (auto _ : state) {
    // The mask works because 1024 is a power of two: pass 1024 is back at text 0.
    benchmark::DoNotOptimize(m.AllocStringObject(texts[i & 1023].data()));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InternExisting);

// Interning new texts, with the collector reclaiming the old ones as scripts would.
void BM_InternNewWithCollection(benchmark::State& state) {
  gmMachine m;
  char text[32];
  unsigned i = 0;
  for (auto _ : state) {
    int n = std::snprintf(text, sizeof text, "tmp%u", i++);
    benchmark::DoNotOptimize(m.AllocStringObject(text, n));
    // i has already moved on, so the first collection follows "tmp255". Its cost is timed and
    // spread over 256 strings.
    if ((i & 255) == 0) m.CollectGarbage();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InternNewWithCollection);

}  // namespace
