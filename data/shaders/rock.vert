// Vertex stage of "rock_program": the player's rock, a lit, turning model.
// Reads: a_v3RawPosition, a_v2RawTexCoord, a_v3RawNormal; u_v3Position, u_v3Size,
// u_v4Rotation (quaternion), u_v4TexParam; b_Transform (or its plain uniforms).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    vec3 v3World = coreObjectPoint(a_v3RawPosition);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v2TexCoord = a_v2RawTexCoord * u_v4TexParam.xy + u_v4TexParam.zw;
    v_v3ViewPosition = coreViewPoint(v3World);
    v_v3ViewNormal = coreViewDirection(coreObjectNormal(a_v3RawNormal));
}
