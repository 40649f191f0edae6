// Vertex stage of "shadow_program" (resource "shadow.vert", with the no-rotation option: a
// shadow always lies flat), "shadow_instanced_program" (resource "shadow_instanced.vert", the
// same drawn instanced) and "wave_program" (resource "wave.vert", turned by its object: a wave
// may stand upright): a textured square on or near the floor. It is lifted a hair above
// its place so that a decal lying on the floor wins the depth test against it.
// Reads: a_v3RawPosition, a_v2RawTexCoord; u_v3Position, u_v3Size, u_v4Rotation (quaternion,
// not read with the option), u_v4TexParam; b_Transform (or its plain uniforms).

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    vec3 v3World = coreObjectPoint(a_v3RawPosition) + vec3(0.0, 0.0, 0.15);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v2TexCoord = a_v2RawTexCoord * CORE_OBJECT_TEXPARAM.xy + CORE_OBJECT_TEXPARAM.zw;
    corePassObjectColor();
}
