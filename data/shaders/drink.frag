// Fragment stage of "drink_program" (and, with the instancing option, "drink_instanced_program",
// whose colour comes from the vertex stage): a glowing drink. The texture's colour lights itself
// (the liquid glows like a lit cocktail in a dark club) and the key light adds shape and a soft
// highlight; the body's alpha (its kind's, 0.8 .. 0.91) lets the floor shine through a little.
// Reads: u_as2Texture2D[0] (the drink's or straw's texture), u_v4Color (tint and alpha), b_Ambient
// (light 0).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    vec4 v4Texel = coreTexture2D(0, v_v2TexCoord);
    vec3 v3Normal = normalize(v_v3ViewNormal);
    vec3 v3View = normalize(-v_v3ViewPosition);
    vec3 v3Light = coreKeyLightDirection();
    vec3 v3LightColor = coreKeyLightColor();

    float fDiffuse = max(dot(v3Normal, v3Light), 0.0);
    float fSpecular = pow(max(dot(v3Normal, normalize(v3Light + v3View)), 0.0), 20.0);
    float fFacing = max(dot(v3Normal, v3View), 0.0);

    vec3 v3Base = v4Texel.rgb * CORE_OBJECT_COLOR.rgb;
    vec3 v3Color = v3Base * (vec3(0.5) + 0.45 * fDiffuse * v3LightColor);
    v3Color += v3Base * (0.35 + 0.25 * fFacing);
    v3Color += 0.25 * fSpecular * v3LightColor;

    CORE_OUT_COLOR = vec4(v3Color, v4Texel.a * CORE_OBJECT_COLOR.a);
}
