/*
 * Turns Wavefront OBJ text into a flat list of triangles and uploads it. ParseObj goes line by
 * line, gathers positions, normals and texture coordinates in Lists, and resolves each face at
 * once against what has been gathered, so data must come before the faces that use it. ParseCorner
 * splits a face token, Resolve maps its indices and MakeVertex copies the values out. LoadObj adds
 * the path checks and wraps the result in a new Vbo.
 */
#include "render/obj_loader.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/data_path.h"
#include "core/path_problem.h"
#include "render/gl.h"

namespace velm {

namespace {

// Indices as written in the file.
struct Corner {
    long v = 0;
    long vt = 0;
    long vn = 0;
    // These tell an index that was left out from a written 0, which Resolve refuses.
    bool hasVt = false;
    bool hasVn = false;
};

// One integer making up the whole of s.
bool ParseIndex(const std::string& s, long& out) {
    if (s.empty()) return false;
    // strtol reports overflow through errno and does not clear it on success, so an old error
    // would otherwise reject a good number. The end pointer catches trailing text, as in "12x".
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = value;
    return true;
}

// "v", "v/vt", "v/vt/vn" or "v//vn".
bool ParseCorner(const std::string& token, Corner& c) {
    std::string parts[3];
    int n = 0;
    for (char ch : token) {
        if (ch == '/') {
            // Refusing the third slash keeps n within the three parts.
            if (++n > 2) return false;
        } else {
            parts[n] += ch;
        }
    }
    if (!ParseIndex(parts[0], c.v)) return false;
    // An empty part after a slash means "not given": "7//3" has a normal and no texture
    // coordinate. The position has no such allowance, since ParseIndex refuses an empty string.
    c.hasVt = n >= 1 && !parts[1].empty();
    c.hasVn = n >= 2 && !parts[2].empty();
    if (c.hasVt && !ParseIndex(parts[1], c.vt)) return false;
    if (c.hasVn && !ParseIndex(parts[2], c.vn)) return false;
    return true;
}

// Resolves an index as written against a list of size n: 1..n from the
// front, -1..-n from the back. Returns -1 when it names nothing (0 included).
long Resolve(long written, size_t n) {
    const long size = static_cast<long>(n);
    // With 8 entries, 8 and -1 both give 7, -8 gives 0, and 9 or -9 gives -1.
    if (written > 0) return written <= size ? written - 1 : -1;
    if (written < 0) return size + written >= 0 ? size + written : -1;
    return -1;
}

struct Lists {
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<std::array<float, 2>> uvs;
};

bool MakeVertex(const Corner& c, const Lists& lists, MeshVertex& out) {
    const long p = Resolve(c.v, lists.positions.size());
    if (p < 0) return false;
    // Clears normal and uv first, so a corner written without them holds zeros.
    out = MeshVertex{};
    for (int k = 0; k < 3; ++k) out.pos[k] = lists.positions[p][k];
    if (c.hasVn) {
        const long n = Resolve(c.vn, lists.normals.size());
        if (n < 0) return false;
        for (int k = 0; k < 3; ++k) out.normal[k] = lists.normals[n][k];
    }
    if (c.hasVt) {
        const long t = Resolve(c.vt, lists.uvs.size());
        if (t < 0) return false;
        out.uv[0] = lists.uvs[t][0];
        out.uv[1] = lists.uvs[t][1];
    }
    return true;
}

void SetFlatNormals(std::vector<MeshVertex>& verts) {
    // Relies on verts being whole groups of three. The normal is the cross product of the two
    // edges leaving the first corner, so the winding decides its side: (0,0,0), (1,0,0), (0,1,0)
    // gives (0,0,1).
    for (size_t i = 0; i + 2 < verts.size(); i += 3) {
        const float* a = verts[i].pos;
        const float* b = verts[i + 1].pos;
        const float* c = verts[i + 2].pos;
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A degenerate triangle has no plane; zero beats NaN in the lighting.
        for (float& x : n) x = len > 0.0f ? x / len : 0.0f;
        for (size_t k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) verts[i + k].normal[j] = n[j];
    }
}

}  // namespace

std::vector<MeshVertex> ParseObj(std::istream& in, bool swapYZ, bool flatNormals) {
    Lists lists;
    std::vector<MeshVertex> verts;
    char line[128];
    while (in.getline(line, sizeof line)) {
        std::istringstream ss(line);
        std::string kind;
        // Blank lines hold no word and are passed over; a line with an unknown keyword matches no
        // branch below and has no effect.
        if (!(ss >> kind)) continue;
        if (kind == "v" || kind == "vn") {
            // A malformed number stops the line; what was read before stays.
            float x = 0, a = 0, b = 0;
            ss >> x >> a >> b;
            std::array<float, 3> p = swapYZ ? std::array<float, 3>{x, b, a} : std::array<float, 3>{x, a, b};
            (kind == "v" ? lists.positions : lists.normals).push_back(p);
        } else if (kind == "vt") {
            float u = 0, v = 0;
            ss >> u >> v;
            lists.uvs.push_back({u, v});
        } else if (kind == "f") {
            MeshVertex corners[4];
            int count = 0;
            bool valid = true;
            std::string token;
            // The two failures differ. A token that is not a corner merely ends the list, so "f 1
            // 2 3 x" still yields a triangle, while an index outside the lists drops the face. A
            // fifth corner is never read.
            while (count < 4 && ss >> token) {
                Corner c;
                if (!ParseCorner(token, c)) break;
                if (!MakeVertex(c, lists, corners[count])) {
                    valid = false;
                    break;
                }
                ++count;
            }
            if (!valid || count < 3) continue;
            verts.push_back(corners[0]);
            verts.push_back(corners[1]);
            verts.push_back(corners[2]);
            if (count == 4) {
                verts.push_back(corners[0]);
                verts.push_back(corners[2]);
                verts.push_back(corners[3]);
            }
        }
    }
    // Runs after all faces are in and replaces any normals taken from the file.
    if (flatNormals) SetFlatNormals(verts);
    return verts;
}

VertexLayout* NewMeshLayout() {
    // The offsets follow the fields of MeshVertex: 12 is past three position floats, 24 past the
    // normal as well. They must change together with that struct.
    const int32_t stride = static_cast<int32_t>(sizeof(MeshVertex));
    return new VertexLayout({{VertexAttrib::kPosition, kAttribFloat, 3, stride, 0},
                             {VertexAttrib::kNormal, kAttribFloat, 3, stride, 12},
                             {VertexAttrib::kTexCoord0, kAttribFloat, 2, stride, 24}});
}

Vbo* LoadObj(const std::string& asked, bool swapYZ, bool flatNormals, std::string* why) {
    const std::string path = DataPath(asked);
    // Lets each failure below set the cause and return null in one step; on success why is left
    // untouched.
    auto fail = [why](const std::string& cause) -> Vbo* {
        if (why) *why = cause;
        return nullptr;
    };
    // A folder opens as a stream on Linux and then reads as nothing.
    const std::string problem = PathProblem(path.c_str());
    if (!problem.empty()) return fail(problem);
    std::ifstream file(path);
    if (!file) return fail("cannot be read");
    std::vector<MeshVertex> verts = ParseObj(file, swapYZ, flatNormals);
    // Tested before the upload, so a Vbo is created only for at least one triangle.
    if (verts.empty()) return fail("no triangles in it (empty or malformed)");
    return new Vbo(static_cast<int32_t>(verts.size()), verts.data(),
                   static_cast<int32_t>(sizeof(MeshVertex)), NewMeshLayout(), GL_STATIC_DRAW);
}

}  // namespace velm
