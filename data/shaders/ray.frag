// Fragment stage of "ray_program": the light beam. Soft across its width with a brighter core,
// fading out towards both of its ends; its colour is the ray's palette colour, its alpha the
// ray's (which throbs with the beat).
// Reads: u_v4Color (colour and alpha; drawn instanced, from the vertex stage); no texture.

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    float fAcross = 1.0 - abs(2.0 * v_v2TexCoord.x - 1.0);
    float fProfile = fAcross * fAcross;
    float fCore = pow(fAcross, 8.0);
    float fAlong = smoothstep(0.0, 0.2, v_v2TexCoord.y) * (1.0 - smoothstep(0.75, 1.0, v_v2TexCoord.y));

    vec3 v3Color = CORE_OBJECT_COLOR.rgb * (0.7 + 0.3 * fProfile) + vec3(0.6) * fCore;
    CORE_OUT_COLOR = vec4(min(v3Color, vec3(1.0)), clamp(CORE_OBJECT_COLOR.a * (fProfile + 0.5 * fCore) * fAlong, 0.0, 1.0));
}
