// Fragment stage of "fill_program": the backdrop, the floor texture small and dim, brightening
// with the beat (its alpha rises from 0.375 at rest); with quality 1 or more darker towards the
// window's corners. Written opaque: the layer is drawn without blending.
// Reads: u_as2Texture2D[0] ("background.png"), u_v4Color (rgb tint, alpha = pulse).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec2 v_v2Corner;

void main()
{
    vec3 v3Texel = coreTexture2D(0, v_v2TexCoord).rgb;
    float fPulse = u_v4Color.a / 0.375;
    vec3 v3Color = v3Texel * u_v4Color.rgb * vec3(0.2, 0.16, 0.3) * fPulse;

#if (_CORE_QUALITY_) >= 1
    v3Color *= 1.0 - 0.6 * smoothstep(0.3, 0.75, length(v_v2Corner - 0.5));
#endif

    CORE_OUT_COLOR = vec4(v3Color, 1.0);
}
