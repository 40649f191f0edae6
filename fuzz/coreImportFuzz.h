// The checks both model fuzz targets run on every input: what a reader gives must be drawable.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/graphics/coreImport.h"
#include "engine/graphics/coreModelVertex.h"

inline bool IsUnit(const coreVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.Length() - 1.0f) < 1e-3f;
}

// Imports the input and aborts, so the fuzzer keeps the input, when the mesh breaks a promise of
// the readers: an empty mesh after a failure, indices inside the vertices, finite positions and
// unit, perpendicular, finite frames.
inline void CheckImport(coreStatus (*reader)(const std::uint8_t*, std::size_t, coreImportMesh*), const std::uint8_t* data, std::size_t size)
{
    coreImportMesh mesh;
    if (reader(data, size, &mesh) != CORE_OK)
    {
        if (!mesh.vertices.empty() || !mesh.indices.empty()) std::abort();
        return;
    }

    if (mesh.indices.size() % 3u) std::abort();
    for (const std::uint16_t index : mesh.indices)
    {
        if (index >= mesh.vertices.size()) std::abort();
    }
    for (const coreImportVertex& vertex : mesh.vertices)
    {
        const coreVector3& p = vertex.position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
        if (!IsUnit(vertex.normal) || !IsUnit(vertex.tangent.xyz())) std::abort();
        if (std::fabs(coreVector3::Dot(vertex.normal, vertex.tangent.xyz())) > 1e-3f) std::abort();
        if (vertex.tangent.w != 1.0f && vertex.tangent.w != -1.0f) std::abort();
    }

    std::vector<coreModelVertex> packed(mesh.vertices.size());
    PackModelVertices(mesh.vertices.data(), mesh.vertices.size(), CORE_PACKING_INT_2_10_10_10_REV, packed.data());
    PackModelVertices(mesh.vertices.data(), mesh.vertices.size(), CORE_PACKING_BYTE, packed.data());
    if (!std::isfinite(MeasureModel(mesh.vertices.data(), mesh.vertices.size()).radius)) std::abort();
}
