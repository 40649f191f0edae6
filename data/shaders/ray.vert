// Vertex stage of "ray_program" (and, with the instancing option, "ray_instanced_program"): a
// beam of club light beside the floor, turned by its object to face the camera.
// Reads: a_v3RawPosition, a_v2RawTexCoord (u across the beam 0 .. 1, v along it 0 .. 1);
// u_v3Position, u_v3Size, u_v4Rotation (quaternion), u_v4TexParam, or drawn instanced the
// attributes of those names and a_v4DivColor; b_Transform (or its plain uniforms).

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    vec3 v3World = coreObjectPoint(a_v3RawPosition);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v2TexCoord = a_v2RawTexCoord * CORE_OBJECT_TEXPARAM.xy + CORE_OBJECT_TEXPARAM.zw;
    corePassObjectColor();
}
