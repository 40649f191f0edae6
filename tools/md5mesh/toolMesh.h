// Simple shapes as triangle meshes, for the model writers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/coreVector.h"

// Triangles are listed in the engine's front-facing winding (counter-clockwise seen from
// outside). Texture coordinates have v = 0 at the top of the image, so a texture appears
// upright; shapes are centred on the origin with z up.
struct toolMesh final
{
    std::vector<coreVector3> positions;
    std::vector<coreVector2> texCoords;
    // The shape's exact normals; md5mesh files do not store them, md3 files do.
    std::vector<coreVector3> normals;
    std::vector<std::uint32_t> triangles;

    // In the xy plane, facing +z; its 4 vertices are in triangle-strip order, as the engine
    // draws a 4-vertex model.
    static toolMesh Quad(float sizeX, float sizeY);
    // Four vertices per face, so every face has its own normal and full texture.
    static toolMesh Box(float sizeX, float sizeY, float sizeZ);
    // Poles on the z axis; rings run from pole to pole, segments around. The texture wraps
    // once around, with a seam of doubled vertices.
    static toolMesh Sphere(float radius, int rings, int segments);
    // Around the z axis from -height/2 to +height/2, closed by two caps.
    static toolMesh Cylinder(float radius, float height, int segments);
};
