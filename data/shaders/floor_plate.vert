// Vertex stage of "floor_plate_program" (with the no-rotation option; with the instancing option
// too, of "floor_plate_instanced_program", which draws all plates at once): a plate over a hole, a
// unit square (-0.5 .. 0.5) the size of one tile. Its texture coordinates follow the floor's
// own (one repeat per tile, v falling as y grows), shifted by the plate's texture offset, so the
// plate shows the texture of the tile it covers and slides with the floor.
// Reads: a_v3RawPosition, u_v3Position, u_v3Size, u_v4TexParam (offset in zw; xy, the tile's
// place, is not a scale), or drawn instanced the attributes of those names and a_v4DivColor;
// b_Transform and b_Ambient (or their plain uniforms).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ToCamera;
CORE_VARYING vec3 v_v3KeyLight;

void main()
{
    vec3 v3World = coreObjectPoint(a_v3RawPosition);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v2TexCoord = vec2(a_v3RawPosition.x + 0.5, -(a_v3RawPosition.y + 0.5)) + CORE_OBJECT_TEXPARAM.zw;
    corePassObjectColor();
    v_v3ToCamera = coreWorldToCamera(coreViewPoint(v3World));
    v_v3KeyLight = coreKeyLightWorldDirection();
}
