// Model file import: md5mesh and md3 files in memory turned into one plain triangle mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/coreStatus.h"
#include "engine/foundation/coreVector.h"

// One imported vertex, in the precision the files give; the GPU gets a packed copy.
struct coreImportVertex final
{
    coreVector3 position;
    coreVector2 texCoord; // u and v as in the file
    coreVector3 normal;   // unit length
    coreVector4 tangent;  // unit x, y, z perpendicular to the normal; w = +1 or -1, the handedness
};
static_assert(sizeof(coreImportVertex) == 48u, "the model's size is counted with 48 bytes per imported vertex");

// The readers' output: the first mesh with vertices (md5mesh) or the first surface (md3) of a
// file, in its bind pose or first frame.
struct coreImportMesh final
{
    std::vector<coreImportVertex> vertices;
    // Three per triangle, in the winding the engine draws as front-facing.
    std::vector<std::uint16_t> indices;

    // Keeps the capacity, so a mesh used again allocates only for a larger file.
    void Clear()
    {
        vertices.clear();
        indices.clear();
    }
};

// Both readers empty the mesh first and leave it empty on every failure: CORE_BAD_ARGUMENT
// without data or mesh, CORE_BAD_DATA for a file they reject. They never read outside the
// given bytes, which need no terminating zero, and log nothing themselves. They keep no state,
// so any thread may call them (models load on the resource thread).
coreStatus ImportMD5(const std::uint8_t* data, std::size_t size, coreImportMesh* mesh);
coreStatus ImportMD3(const std::uint8_t* data, std::size_t size, coreImportMesh* mesh);

// Chooses the reader by the path's extension ("md5..." or "md3...", in any case) and logs the
// failure once under the path: an unknown extension, or a file that gives no vertex. CORE_OK
// means the mesh has at least one vertex.
coreStatus ImportModel(const char* path, const std::uint8_t* data, std::size_t size, coreImportMesh* mesh);

// The frames of both readers, built from the mesh's triangles (its indices, which must name its
// vertices): with computeNormals the normals too (md5mesh), else the file's normals stay (md3).
// Triangles whose edges or texture coordinates are degenerate add nothing, and a vertex left
// without a usable sum gets a fallback frame, so no normal or tangent is ever NaN or infinite.
void ImportBuildFrames(coreImportMesh* mesh, bool computeNormals);
