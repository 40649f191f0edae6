// Fragment stage of "wave_program": the rock's shock waves, a glowing ring. The texture
// ("effect_wave.png") gives the ring in its alpha and its light in its colour; the object's
// colour tints it and its alpha fades it out as the wave grows.
// Reads: u_as2Texture2D[0], u_v4Color (tint and alpha).

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    vec4 v4Texel = coreTexture2D(0, v_v2TexCoord);
    vec3 v3Color = v4Texel.rgb * u_v4Color.rgb * vec3(0.85, 0.95, 1.0) + vec3(0.1, 0.05, 0.2) * v4Texel.a;
    CORE_OUT_COLOR = vec4(v3Color, v4Texel.a * u_v4Color.a);
}
