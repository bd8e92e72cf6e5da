// Collector pauses under a large live heap: about 50 MB of tables and strings
// stay reachable while every frame replaces some of them. Each frame runs the
// churn script once and then the machine's per-frame collection step (what
// Advance does after the threads); the duration of that step is recorded.
// Reports p50, p99 and max at the machine's defaults and at the engine's
// settings from common/ini/main.ini, then at the engine's settings with
// heavy native garbage besides: each frame also drops user objects that hold
// 9 MB of native memory between them (an Fbo(1024, 1024) and a
// Texture(v2(512, 512)), as the collector counts them), with the peak of
// the native memory counted.
//   bench/gc_pause [FRAMES]   (run from the repository root)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/config_file.h"
#include "script/api.h"
#include "script/machine.h"

namespace {

const char* kSetup =
    "global live = {};\n"
    "for (i = 0; i < 50000; i += 1) {\n"
    "  live[i] = { a = \"alpha\" + i, b = \"beta\" + i, c = { i, i + 1 }, d = i * 0.5 };\n"
    "}\n"
    "global next = 0;\n"
    "global churn = function() {\n"
    "  global next;\n"
    "  for (k = 0; k < 500; k += 1) {\n"
    "    i = next % 50000;\n"
    "    live[i] = { a = \"alpha\" + i + \"x\" + next, b = \"beta\" + i, c = { i, next }, d = next * 0.5 };\n"
    "    next += 1;\n"
    "  }\n"
    "};\n";

struct Settings {
    const char* name;
    int work, destructs, soft, hard;
    bool autoAdjust;
    size_t nativePerFrame = 0;  // bytes of native garbage each frame, in two objects
};

// The two objects of a frame: each a user object holding a native size.
struct Native {
    size_t bytes;
};
bool TraceNative(gmMachine*, gmUserObject* u, gmGarbageCollector* gc, int, int& work) {
    const Native* n = static_cast<const Native*>(u->m_user);
    gmTraceNative(gc, n, n->bytes);
    work = 1;
    return true;
}
void DestructNative(gmMachine* m, gmUserObject* u) {
    Native* n = static_cast<Native*>(u->m_user);
    gmReleaseNative(m, n);
    delete n;
}
void DropNative(gmMachine& m, int type, size_t bytes) {
    Native* n = new Native{bytes};
    m.AllocUserObject(n, type);
    gmHoldNative(&m, n, bytes);
}

void Run(const Settings& s, int frames) {
    gmMachine m;
    m.GetGC().SetWorkPerIncrement(s.work);
    m.GetGC().SetDestructPerIncrement(s.destructs);
    m.GetGC().SetDesiredSoft(s.soft);
    m.GetGC().SetDesiredHard(s.hard);
    m.GetGC().SetAutoAdjust(s.autoAdjust);
    {
        gmGCDisabler off(m.GetGC());  // build the live heap first
        if (m.RunText(kSetup) != 0) {
            std::fprintf(stderr, "setup failed\n");
            std::exit(1);
        }
    }
    int nativeType = 0;
    if (s.nativePerFrame > 0) {
        nativeType = m.GetTypes().NewUserType("native");
        m.GetTypes().SetCallbacks(nativeType, TraceNative, DestructNative, nullptr);
    }
    gmFunctionObject* churn = m.GetGlobal("churn").GetFunctionObject();
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    int fulls = m.GetGC().GetFullCollections();
    size_t nativePeak = 0;
    for (int f = 0; f < frames; ++f) {
        m.RunFunction(churn, gmVariable::Null());
        if (s.nativePerFrame > 0) {
            DropNative(m, nativeType, s.nativePerFrame / 9 * 8);
            DropNative(m, nativeType, s.nativePerFrame / 9);
            nativePeak = std::max(nativePeak, m.GetNativeMemory());
        }
        auto t0 = std::chrono::steady_clock::now();
        m.CollectGarbage(false);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted[size_t(q * double(sorted.size() - 1))]; };
    std::printf("%s: work %d destructs %d soft %d hard %d auto %d | frames %d p50=%.3f ms p99=%.3f ms max=%.3f ms | "
                "memory %.1f MB, full collections %d, cycles %d\n",
                s.name, s.work, s.destructs, s.soft, s.hard, int(s.autoAdjust), frames, at(0.5), at(0.99),
                sorted.back(), double(m.GetMemoryUsage()) / 1048576.0, m.GetGC().GetFullCollections() - fulls,
                m.GetGC().GetIncrementalCycles());
    if (s.nativePerFrame > 0)
        std::printf("  native: %.0f MB a frame, peak %.0f MB, at the end %.0f MB, %d cycles started by it\n",
                    double(s.nativePerFrame) / 1048576.0, double(nativePeak) / 1048576.0,
                    double(m.GetNativeMemory()) / 1048576.0, m.GetGC().GetNativeCycles());
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (frames < 10) frames = 10;
    Run({"machine defaults", 200, 200, 117964, 131072, true}, frames);
    velm::ConfigFile ini;
    Settings engine = {"engine settings", ini.GetInt("GC_WorkPerIncrement", "VirtualMachine"),
                       ini.GetInt("GC_DestructPerIncrement", "VirtualMachine"),
                       ini.GetInt("MemUsageSoft", "VirtualMachine"), ini.GetInt("MemUsageHard", "VirtualMachine"),
                       false};
    Run(engine, frames);
    engine.name = "engine settings, native garbage";
    engine.nativePerFrame = size_t(9) << 20;
    Run(engine, frames);
    return 0;
}
