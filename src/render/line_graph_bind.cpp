#include "render/line_graph_bind.h"

#include <new>

#include "host/bindings.h"
#include "render/bind_util.h"
#include "render/line_graph.h"

namespace velm {

int g_lineGraphType = 0;

namespace {

int NewLineGraph(gmThread* t) {
    if (!CheckParam(t, 0, GM_FLOAT) || !CheckParam(t, 1, GM_FLOAT) || !CheckParam(t, 2, GM_VEC2))
        return GM_EXCEPTION;
    int maxValues = 128;
    if (t->GetNumParams() > 3) {
        if (t->ParamType(3) != GM_INT) return GM_EXCEPTION;
        maxValues = t->ParamInt(3);
    }
    const Vec2 size = V2Param(t, 2);
    LineGraph* graph = nullptr;
    try {
        graph = new LineGraph(t->Param(0).m_float, t->Param(1).m_float, TruncToInt(size.x), TruncToInt(size.y),
                              maxValues);
    } catch (const std::bad_alloc&) {
        // A capacity no memory can hold fails the call instead of the process.
        return GM_EXCEPTION;
    }
    PushEngineObject(t, g_lineGraphType, graph);
    return GM_OK;
}

LineGraph* This(gmThread* t) { return ThisObject<LineGraph>(t, g_lineGraphType); }

// Draw and DrawBG: one v2, the panel's top-left corner.
int DrawAt(gmThread* t, void (LineGraph::*draw)(float, float)) {
    LineGraph* graph = This(t);
    if (!graph) return GM_EXCEPTION;
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_VEC2)) return GM_EXCEPTION;
    const Vec2 pos = V2Param(t, 0);
    (graph->*draw)(pos.x, pos.y);
    return GM_OK;
}

int Draw(gmThread* t) { return DrawAt(t, &LineGraph::Draw); }
int DrawBG(gmThread* t) { return DrawAt(t, &LineGraph::DrawBG); }

// PushVal, SetMinVal, SetMaxVal: one float (an int is refused).
bool FloatArg(gmThread* t, float* out) {
    if (!CheckNumParams(t, 1) || !CheckParam(t, 0, GM_FLOAT)) return false;
    *out = t->Param(0).m_float;
    return true;
}

int PushVal(gmThread* t) {
    LineGraph* graph = This(t);
    float v;
    if (!graph || !FloatArg(t, &v)) return GM_EXCEPTION;
    graph->PushVal(v);
    return GM_OK;
}

int PopVal(gmThread* t) {
    LineGraph* graph = This(t);
    if (!graph) return GM_EXCEPTION;
    graph->PopVal();
    return GM_OK;
}

int Clear(gmThread* t) {
    LineGraph* graph = This(t);
    if (!graph) return GM_EXCEPTION;
    graph->Clear();
    return GM_OK;
}

int SetMinVal(gmThread* t) {
    LineGraph* graph = This(t);
    float v;
    if (!graph || !FloatArg(t, &v)) return GM_EXCEPTION;
    graph->m_minVal = v;
    return GM_OK;
}

int SetMaxVal(gmThread* t) {
    LineGraph* graph = This(t);
    float v;
    if (!graph || !FloatArg(t, &v)) return GM_EXCEPTION;
    graph->m_maxVal = v;
    return GM_OK;
}

int Dimen(gmThread* t) {
    LineGraph* graph = This(t);
    if (!graph) return GM_EXCEPTION;
    t->PushV2(static_cast<float>(graph->m_width), static_cast<float>(graph->m_height));
    return GM_OK;
}

const gmFunctionEntry kLineGraphMethods[] = {
    {"Draw", Draw, nullptr},
    {"DrawBG", DrawBG, nullptr},
    {"PushVal", PushVal, nullptr},
    {"PopVal", PopVal, nullptr},
    {"Clear", Clear, nullptr},
    {"SetMinVal", SetMinVal, nullptr},
    {"SetMaxVal", SetMaxVal, nullptr},
    {"Dimen", Dimen, nullptr},
};

}  // namespace

void RegisterLineGraphType(gmMachine* machine) {
    const gmFunctionEntry constructor = {"LineGraph", NewLineGraph, nullptr};
    machine->AddLibrary(nullptr, &constructor, 1);
    g_lineGraphType = machine->NewUserType("LineGraph");
    machine->AddTypeMethods(g_lineGraphType, kLineGraphMethods,
                            int(sizeof kLineGraphMethods / sizeof kLineGraphMethods[0]));
    SetEngineTypeCallbacks<LineGraph>(machine, g_lineGraphType);
}

}  // namespace velm
