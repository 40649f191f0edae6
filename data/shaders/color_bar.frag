// Fragment stage of "2d_color_bar_program": a glossy neon bar in the object's colour (volume
// bar and its fill): brighter along the top, a thin light line just below the top edge and a
// darker bottom, without a texture.
// Reads: u_v4Color (colour and fade alpha); v_v2Corner from simple_2d.vert.

CORE_VARYING vec2 v_v2Corner;

void main()
{
    float fDown = v_v2Corner.y;
    float fShade = 1.15 - 0.45 * fDown;
    float fGloss = 0.35 * (1.0 - smoothstep(0.0, 0.12, abs(fDown - 0.2)));
    vec3 v3Color = u_v4Color.rgb * fShade + vec3(fGloss);
    CORE_OUT_COLOR = vec4(min(v3Color, vec3(1.0)), u_v4Color.a);
}
