// Fragment stage of "glass_cola_program" (and "glass_cola_instanced_program"): the cola's printed
// glass bottle. Its texture's colour and alpha draw the glass and its label; the Fresnel edge and a
// highlight of the key light make it read as glass. Drawn twice like every glass (back faces, then
// front faces).
// Reads: u_as2Texture2D[0] ("drink_cola_glass.png"), u_v4Color (tint and alpha), b_Ambient (light
// 0).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    vec4 v4Texel = coreTexture2D(0, v_v2TexCoord);
    vec3 v3View = normalize(-v_v3ViewPosition);
    vec3 v3Normal = normalize(v_v3ViewNormal);
    if (dot(v3Normal, v3View) < 0.0) v3Normal = -v3Normal;
    vec3 v3Light = coreKeyLightDirection();

    float fDiffuse = max(dot(v3Normal, v3Light), 0.0);
    float fFresnel = pow(1.0 - max(dot(v3Normal, v3View), 0.0), 2.5);
    float fSpecular = pow(max(dot(v3Normal, normalize(v3Light + v3View)), 0.0), 60.0);

    vec3 v3Color = v4Texel.rgb * CORE_OBJECT_COLOR.rgb * (0.6 + 0.4 * fDiffuse) + vec3(0.4 * fFresnel) + vec3(fSpecular) * coreKeyLightColor();
    float fAlpha = clamp(v4Texel.a * (0.45 + 0.55 * fFresnel) + fSpecular, 0.0, 1.0);

    CORE_OUT_COLOR = vec4(v3Color, fAlpha * CORE_OBJECT_COLOR.a);
}
