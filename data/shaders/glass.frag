// Fragment stage of "glass_program" (and "glass_instanced_program"): clear glass. Nearly invisible
// where it faces the camera, bright at its outline (a Fresnel edge) and with a sharp highlight of
// the key light; the texture only tints it. It is drawn twice (back faces, then front faces), so
// the normal is turned towards the camera for both.
// Reads: u_as2Texture2D[0] (tint), u_v4Color (tint and alpha), b_Ambient (light 0).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    vec3 v3Tint = coreTexture2D(0, v_v2TexCoord).rgb * CORE_OBJECT_COLOR.rgb;
    vec3 v3View = normalize(-v_v3ViewPosition);
    vec3 v3Normal = normalize(v_v3ViewNormal);
    if (dot(v3Normal, v3View) < 0.0) v3Normal = -v3Normal;
    vec3 v3Light = coreKeyLightDirection();

    float fFresnel = pow(1.0 - max(dot(v3Normal, v3View), 0.0), 2.5);
    float fSpecular = pow(max(dot(v3Normal, normalize(v3Light + v3View)), 0.0), 60.0);

    vec3 v3Color = mix(v3Tint * 0.6 + vec3(0.15), vec3(0.9, 0.95, 1.0), fFresnel) + vec3(fSpecular) * coreKeyLightColor();
    float fAlpha = clamp(0.08 + 0.6 * fFresnel + fSpecular, 0.0, 1.0);

    CORE_OUT_COLOR = vec4(v3Color, fAlpha * CORE_OBJECT_COLOR.a);
}
