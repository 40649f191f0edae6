// Fragment stage of "floor_plate_program": a plate looks like a floor tile (see floor.frag):
// its colour is a palette colour with the tile brightness in alpha.
// Reads: u_as2Texture2D[0] ("background.png"), u_as2Texture2D[1] ("background_norm.png"),
// u_v4Color (colour, alpha = brightness; drawn instanced, from the vertex stage), and from floor_plate.vert the way to the camera and the key light in world space. Writes an opaque colour.

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec3 v_v3ToCamera;
CORE_VARYING vec3 v_v3KeyLight;

void main()
{
    vec3 v3Texel = coreTexture2D(0, v_v2TexCoord).rgb;
    vec3 v3Tile = CORE_OBJECT_COLOR.rgb * CORE_OBJECT_COLOR.a;
    vec3 v3Color = v3Texel * v3Tile;

#if (_CORE_QUALITY_) >= 1
    // The texture's v runs against the floor's y, so the map's green turns round.
    vec3 v3Bump = coreTexture2D(1, v_v2TexCoord).rgb * 2.0 - 1.0;
    vec3 v3Normal = normalize(vec3(v3Bump.x, -v3Bump.y, v3Bump.z));
    vec3 v3Light = v_v3KeyLight;
    v3Color *= 0.7 + 0.3 * max(dot(v3Normal, v3Light), 0.0);
    #if (_CORE_QUALITY_) >= 2
        vec3 v3View = normalize(v_v3ToCamera);
        float fSpecular = pow(max(dot(v3Normal, normalize(v3Light + v3View)), 0.0), 40.0);
        v3Color += 0.25 * fSpecular * v3Tile * coreKeyLightColor();
    #endif
#endif

    float fFar = 1.0 - smoothstep(330.0, 560.0, length(v_v3ToCamera));
    CORE_OUT_COLOR = vec4(v3Color * fFar, 1.0);
}
