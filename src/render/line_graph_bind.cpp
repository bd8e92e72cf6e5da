/*
 * Makes LineGraph usable from scripts by pairing a constructor with a table of methods under one
 * type name. Each table entry goes through gmMethod to a small function that receives the graph,
 * checks its parameters where it takes some, and forwards to the object. A failed check returns
 * GM_EXCEPTION before the graph is touched. Methods with the same parameters share one template,
 * so their checks cannot drift apart.
 */
#include "render/line_graph_bind.h"

#include <new>

#include "host/bindings.h"
#include "render/line_graph.h"
#include "render/vec.h"

namespace velm {

namespace {

int NewLineGraph(gmThread* t) {
    float minVal, maxVal;
    Vec2 size;
    int maxValues;
    // The checks run left to right and stop at the first failure, so nothing is built from a
    // variable that was not filled in.
    if (!gmCheckFloat(t, 0, &minVal) || !gmCheckFloat(t, 1, &maxVal) || !gmCheckV2(t, 2, &size) ||
        !gmOptInt(t, 3, &maxValues, 128))
        return GM_EXCEPTION;
    LineGraph* graph = nullptr;
    try {
        // Width and height arrive together as one v2 of floats, hence the conversion to the
        // integers the constructor takes.
        graph = new LineGraph(minVal, maxVal, gmFloatToIntOrZero(size.x), gmFloatToIntOrZero(size.y), maxValues);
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
    Vec2 pos;
    if (!gmCheckNumParams(t, 1) || !gmCheckV2(t, 0, &pos)) return GM_EXCEPTION;
    (graph->*F)(pos.x, pos.y);
    return GM_OK;
}

// PushVal, SetMinVal, SetMaxVal: one float (an int is refused).
template <void (*F)(LineGraph*, float)>
int WithFloat(gmThread* t, LineGraph* graph) {
    float v;
    if (!gmCheckNumParams(t, 1) || !gmCheckFloat(t, 0, &v)) return GM_EXCEPTION;
    F(graph, v);
    return GM_OK;
}

void PushVal(LineGraph* graph, float v) { graph->PushVal(v); }
// Moves only the bound; the values already in the ring stay as they were pushed.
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
    {"Draw", gmMethod<LineGraph, DrawAt<&LineGraph::Draw>>, nullptr},
    {"DrawBG", gmMethod<LineGraph, DrawAt<&LineGraph::DrawBG>>, nullptr},
    {"PushVal", gmMethod<LineGraph, WithFloat<PushVal>>, nullptr},
    {"PopVal", gmMethod<LineGraph, PopVal>, nullptr},
    {"Clear", gmMethod<LineGraph, Clear>, nullptr},
    {"SetMinVal", gmMethod<LineGraph, WithFloat<SetMinVal>>, nullptr},
    {"SetMaxVal", gmMethod<LineGraph, WithFloat<SetMaxVal>>, nullptr},
    {"Dimen", gmMethod<LineGraph, Dimen>, nullptr},
};

const EngineType kLineGraphType = {"LineGraph", NewLineGraph, kLineGraphMethods, gmCountOf(kLineGraphMethods)};

}  // namespace

void RegisterLineGraphType(gmMachine* machine) { RegisterEngineType<LineGraph>(machine, kLineGraphType); }

}  // namespace velm
