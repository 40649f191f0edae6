// Fragment stage of "rock_program": the rock's stone texture lit by the key light (light 0,
// from above by default), with a hard specular glint on its facets and a violet club-light rim
// around its outline, so it stands out from the dark floor.
// Reads: u_as2Texture2D[0] ("rock.png"), u_v4Color (tint and alpha), b_Ambient (light 0).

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
    float fSpecular = pow(max(dot(v3Normal, normalize(v3Light + v3View)), 0.0), 28.0);
    float fRim = pow(1.0 - max(dot(v3Normal, v3View), 0.0), 3.0);

    vec3 v3Color = v4Texel.rgb * u_v4Color.rgb * (vec3(0.32) + 0.78 * fDiffuse * v3LightColor);
    v3Color += 0.35 * fSpecular * v3LightColor;
    v3Color += fRim * vec3(0.55, 0.3, 1.0) * 0.9;

    CORE_OUT_COLOR = vec4(v3Color, u_v4Color.a);
}
