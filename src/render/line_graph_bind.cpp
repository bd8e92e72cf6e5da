#include "render/line_graph_bind.h"

#include <new>

#include "host/bindings.h"
#include "render/line_graph.h"
#include "render/vec_bind.h"

namespace velm {

namespace {

int NewLineGraph(gmThread* t) {
    GM_CHECK_PARAM(t, 0, GM_FLOAT);
    GM_CHECK_PARAM(t, 1, GM_FLOAT);
    GM_CHECK_PARAM(t, 2, GM_VEC2);
    int maxValues = 128;
    if (t->GetNumParams() > 3) {
        if (t->ParamType(3) != GM_INT) return GM_EXCEPTION;
        maxValues = t->ParamInt(3);
    }
    const Vec2 size = V2Param(t, 2);
    LineGraph* graph = nullptr;
    try {
        graph = new LineGraph(t->Param(0).m_float, t->Param(1).m_float, gmFloatToIntOrZero(size.x),
                              gmFloatToIntOrZero(size.y), maxValues);
    } catch (const std::bad_alloc&) {
        // A capacity no memory can hold fails the call instead of the process.
        return GM_EXCEPTION;
    }
    PushEngineObject(t, graph);
    return GM_OK;
}

// Draw and DrawBG: one v2, the panel's top-left corner.
template <void (LineGraph::*F)(float, float)>
int DrawAt(gmThread* t, LineGraph* graph) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_VEC2);
    const Vec2 pos = V2Param(t, 0);
    (graph->*F)(pos.x, pos.y);
    return GM_OK;
}

// PushVal, SetMinVal, SetMaxVal: one float (an int is refused).
template <void (*F)(LineGraph*, float)>
int WithFloat(gmThread* t, LineGraph* graph) {
    GM_CHECK_NUM_PARAMS(t, 1);
    GM_CHECK_PARAM(t, 0, GM_FLOAT);
    F(graph, t->Param(0).m_float);
    return GM_OK;
}

void PushVal(LineGraph* graph, float v) { graph->PushVal(v); }
void SetMinVal(LineGraph* graph, float v) { graph->m_minVal = v; }
void SetMaxVal(LineGraph* graph, float v) { graph->m_maxVal = v; }

int PopVal(gmThread*, LineGraph* graph) {
    graph->PopVal();
    return GM_OK;
}

int Clear(gmThread*, LineGraph* graph) {
    graph->Clear();
    return GM_OK;
}

int Dimen(gmThread* t, LineGraph* graph) {
    t->PushV2(static_cast<float>(graph->m_width), static_cast<float>(graph->m_height));
    return GM_OK;
}

const gmFunctionEntry kLineGraphMethods[] = {
    {"Draw", Method<LineGraph, DrawAt<&LineGraph::Draw>>, nullptr},
    {"DrawBG", Method<LineGraph, DrawAt<&LineGraph::DrawBG>>, nullptr},
    {"PushVal", Method<LineGraph, WithFloat<PushVal>>, nullptr},
    {"PopVal", Method<LineGraph, PopVal>, nullptr},
    {"Clear", Method<LineGraph, Clear>, nullptr},
    {"SetMinVal", Method<LineGraph, WithFloat<SetMinVal>>, nullptr},
    {"SetMaxVal", Method<LineGraph, WithFloat<SetMaxVal>>, nullptr},
    {"Dimen", Method<LineGraph, Dimen>, nullptr},
};

const EngineType kLineGraphType = {"LineGraph", NewLineGraph, kLineGraphMethods, gmCountOf(kLineGraphMethods)};

}  // namespace

void RegisterLineGraphType(gmMachine* machine) { RegisterEngineType<LineGraph>(machine, kLineGraphType); }

}  // namespace velm
