#pragma once
// For gfx_bind.cpp until it moves to the toolkit: what it still takes from
// here (the vector readers, the machine it registers "Gfx" with, and the name
// it pushes new Vbo objects under). Other bindings include host/bindings.h
// and render/vec_bind.h.
#include "host/bindings.h"
#include "render/vec_bind.h"
#include "script/machine.h"

namespace velm {

class Vbo;
inline constexpr EngineTypeTag<Vbo> g_vboType{};

}  // namespace velm
