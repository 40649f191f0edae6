// Vertex stage of "trap_program" (with the no-rotation option: a trap never turns; with the
// instancing option too, of "trap_instanced_program"): the glowing block, a unit cube
// (-0.5 .. 0.5) scaled to its size.
// Reads: a_v3RawPosition, a_v3RawNormal; u_v3Position, u_v3Size, or drawn instanced the
// attributes of those names and a_v4DivColor; b_Transform (or its plain uniforms).

CORE_VARYING vec3 v_v3Model;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    vec3 v3World = coreObjectPoint(a_v3RawPosition);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v3Model = a_v3RawPosition;
    corePassObjectColor();
    v_v3ViewPosition = coreViewPoint(v3World);
    v_v3ViewNormal = coreViewDirection(coreObjectNormal(a_v3RawNormal));
}
