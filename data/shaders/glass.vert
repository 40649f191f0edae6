// Vertex stage of "glass_program" and "glass_cola_program" (with the instancing option, of their
// instanced forms, as drink.vert): a glass around a drink. The shell
// sits a little outside the model's surface, so a body drawn again as its own glass does not
// fight with the body for the same depth.
// Reads: a_v3RawPosition, a_v2RawTexCoord, a_v3RawNormal; u_v3Position, u_v3Size,
// u_v4Rotation (quaternion), u_v4TexParam; b_Transform (or its plain uniforms).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    vec3 v3World = coreObjectPoint(a_v3RawPosition + a_v3RawNormal * 0.03);
    gl_Position = u_m4ViewProj * vec4(v3World, 1.0);

    v_v2TexCoord = a_v2RawTexCoord * CORE_OBJECT_TEXPARAM.xy + CORE_OBJECT_TEXPARAM.zw;
    corePassObjectColor();
    v_v3ViewPosition = coreViewPoint(v3World);
    v_v3ViewNormal = coreViewDirection(coreObjectNormal(a_v3RawNormal));
}
