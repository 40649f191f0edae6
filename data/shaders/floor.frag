// Fragment stage of "floor_program": the glowing dance floor. Each tile's colour times its
// brightness lights the floor texture; the beat pulse (the floor colour's alpha, 1.0 at rest)
// flashes it brighter; holes go black; the far end fades into the dark, so rows appear softly.
// With quality 1 or more the normal map gives the tiles relief under the key light, with
// quality 2 also a glossy highlight.
// Reads: u_as2Texture2D[0] ("background.png"), u_as2Texture2D[1] ("background_norm.png",
// tangent-space normal in rgb, z out of the floor), u_v4Color (rgb tint, alpha = beat pulse), and from floor.vert the way to the camera and the key light in world space.
// Writes an opaque colour (the floor is drawn without blending).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec4 v_v4TileColor;
CORE_VARYING vec3 v_v3ToCamera;
CORE_VARYING vec3 v_v3KeyLight;
CORE_VARYING float v_fHole;

void main()
{
    vec3 v3Texel = coreTexture2D(0, v_v2TexCoord).rgb;
    vec3 v3Tile = v_v4TileColor.rgb * v_v4TileColor.a * u_v4Color.rgb;
    float fGlow = 1.0 + 1.6 * max(u_v4Color.a - 1.0, 0.0);

    vec3 v3Color = v3Texel * v3Tile * fGlow;

#if (_CORE_QUALITY_) >= 1
    // The texture's v runs against the floor's y, so the map's green turns round. Lit in world
    // space, where the flat floor's tangent frame is the world's own.
    vec3 v3Bump = coreTexture2D(1, v_v2TexCoord).rgb * 2.0 - 1.0;
    vec3 v3Normal = normalize(vec3(v3Bump.x, -v3Bump.y, v3Bump.z));
    vec3 v3Light = v_v3KeyLight;
    float fDiffuse = 0.7 + 0.3 * max(dot(v3Normal, v3Light), 0.0);
    v3Color *= fDiffuse;
    #if (_CORE_QUALITY_) >= 2
        vec3 v3View = normalize(v_v3ToCamera);
        float fSpecular = pow(max(dot(v3Normal, normalize(v3Light + v3View)), 0.0), 40.0);
        v3Color += 0.25 * fSpecular * v3Tile * coreKeyLightColor();
    #endif
#endif

    float fFar = 1.0 - smoothstep(330.0, 560.0, length(v_v3ToCamera));
    CORE_OUT_COLOR = vec4(v3Color * fFar * (1.0 - v_fHole), 1.0);
}
