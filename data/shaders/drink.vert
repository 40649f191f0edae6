// Vertex stage of "drink_program": drink bodies and straws, lit models; with the instancing
// option, of "drink_instanced_program", which draws many of them at once.
// Reads: a_v3RawPosition, a_v2RawTexCoord, a_v3RawNormal; u_v3Position, u_v3Size,
// u_v4Rotation (quaternion), u_v4TexParam, or drawn instanced the attributes of those names
// (a_v3DivPosition and so on) and a_v4DivColor; b_Transform (or its plain uniforms).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    vec3 v3World = coreObjectPoint(a_v3RawPosition);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v2TexCoord = a_v2RawTexCoord * CORE_OBJECT_TEXPARAM.xy + CORE_OBJECT_TEXPARAM.zw;
    corePassObjectColor();
    v_v3ViewPosition = coreViewPoint(v3World);
    v_v3ViewNormal = coreViewDirection(coreObjectNormal(a_v3RawNormal));
}
