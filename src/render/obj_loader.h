#pragma once
// Wavefront OBJ meshes as flat triangle lists (position, normal, texture
// coordinate per vertex), uploaded into a Vbo.
#include <istream>
#include <string>
#include <vector>

#include "core/handle.h"
#include "render/vbo.h"

namespace velm {

// The 32-byte vertex of a loaded mesh.
struct MeshVertex {
    float pos[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(MeshVertex) == 32, "mesh vertices are 32 bytes");

// Reads the OBJ text into triangles. Lines of 128 characters or more end
// the reading. Faces (3 or 4 corners; a quad a b c d becomes a b c, a c d)
// use 1-based indices into what was read so far; negative indices count back
// from the end, as OBJ defines. A face with fewer than three corners or with
// an index outside the lists is skipped whole, so the triangle grouping of
// the rest stays intact. swapYZ reads "v x a b" (and normals) as (x, b, a);
// flatNormals gives every triangle the unit normal of its plane ((0, 0, 0)
// for a degenerate one).
std::vector<MeshVertex> ParseObj(std::istream& in, bool swapYZ, bool flatNormals);

// The layout of MeshVertex: position, normal, texture set 0, stride 32.
VertexLayout* NewMeshLayout();

// A new Vbo (GL_STATIC_DRAW) over the mesh of the file at path, or null when
// the file cannot be opened or yields no triangles; `why`, when given, then
// says which ("not found", "a folder, not a file", "no triangles in it"...).
Vbo* LoadObj(const std::string& path, bool swapYZ, bool flatNormals, std::string* why = nullptr);

}  // namespace velm
