// Vertex stage of "particle_program" (with the instancing option, and the no-rotation option:
// sparks are round, so their angle is not read): the engine's quad as a camera-facing sprite at
// the particle's position, its scale as the sprite's size in world units.
// Reads, drawn instanced: a_v3RawPosition, a_v3DivPosition, a_v3DivData (scale, angle,
// remaining life 1 .. 0), a_v4DivColor; drawn one by one, the uniforms a_v3DivPosition,
// a_v3DivData and u_v4Color instead. b_Transform (or its plain uniforms).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec4 v_v4Color;

void main()
{
    vec2 v2Corner = a_v3RawPosition.xy;
#if !defined(_CORE_OPTION_NO_ROTATION_)
    float fSin = sin(CORE_PARTICLE_DATA.y);
    float fCos = cos(CORE_PARTICLE_DATA.y);
    v2Corner = vec2(v2Corner.x * fCos - v2Corner.y * fSin, v2Corner.x * fSin + v2Corner.y * fCos);
#endif
    vec3 v3View = coreViewPoint(CORE_PARTICLE_POSITION) + vec3(v2Corner * CORE_PARTICLE_DATA.x, 0.0);
    gl_Position = u_m4Perspective * vec4(v3View, 1.0);

    v_v2TexCoord = vec2(0.5 + a_v3RawPosition.x, 0.5 - a_v3RawPosition.y);
    // The last half of a particle's life fades it out, so sparks do not blink away.
    v_v4Color = vec4(CORE_PARTICLE_COLOR.rgb, CORE_PARTICLE_COLOR.a * clamp(2.0 * CORE_PARTICLE_DATA.z, 0.0, 1.0));
}
