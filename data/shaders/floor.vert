// Vertex stage of "floor_program" (with the no-rotation option): the dance floor's tiles.
// The floor has its own vertex layout: a_v2Position (location 0, the tile corner's x and y),
// a_v2RawTexCoord (location 1, one texture repeat per tile), a_v4Color (location 2, the tile's
// colour with its brightness in alpha) and a_v1Height (location 3, 0 floor, 100 hole). A hole
// tile sinks by its height into the dark.
// Reads: those attributes; u_v3Position, u_v3Size, u_v4TexParam (the sliding texture offset);
// b_Transform and b_Ambient (or their plain uniforms).

CORE_IN vec2 a_v2Position;
CORE_IN vec4 a_v4Color;
CORE_IN float a_v1Height;

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec4 v_v4TileColor;
CORE_VARYING vec3 v_v3ToCamera;
CORE_VARYING vec3 v_v3KeyLight;
CORE_VARYING float v_fHole;

void main()
{
    vec3 v3World = coreObjectPoint(vec3(a_v2Position, 0.0)) - vec3(0.0, 0.0, a_v1Height);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v2TexCoord = a_v2RawTexCoord * u_v4TexParam.xy + u_v4TexParam.zw;
    v_v4TileColor = a_v4Color;
    v_v3ToCamera = coreWorldToCamera(coreViewPoint(v3World));
    v_v3KeyLight = coreKeyLightWorldDirection();
    v_fHole = clamp(a_v1Height * 0.01, 0.0, 1.0);
}
