// Fragment stage of "2d_border_program": a menu box or text button with a bright edge. The
// inside is the object's colour, slightly see-through, with a faint glow towards the edge; the
// edge itself is near-white. No texture is read: the menu's boxes bind none, so unit 0 holds
// whatever was drawn before them (the buttons' "default_black.png" would add nothing).
// Reads: u_v4Color (inside colour and fade alpha), u_v4TexParam.xy (the edge's width as a
// fraction of the box's width and height, so the menu keeps every edge equally thick);
// v_v2Corner from simple_2d.vert.

CORE_VARYING vec2 v_v2Corner;

void main()
{
    vec2 v2Width = max(abs(u_v4TexParam.xy), vec2(0.0001));
    // Distance to the nearest edge, in edge widths (0 at the edge, 1 where the edge ends).
    vec2 v2Edge = min(v_v2Corner, 1.0 - v_v2Corner) / v2Width;
    float fEdge = min(v2Edge.x, v2Edge.y);

    vec3 v3Inside = u_v4Color.rgb;
    float fGlow = 0.18 * (1.0 - smoothstep(1.0, 4.0, fEdge));
    vec3 v3Color = mix(vec3(0.95), v3Inside + vec3(fGlow), smoothstep(0.85, 1.15, fEdge));
    float fAlpha = mix(1.0, 0.88, step(1.0, fEdge));

    CORE_OUT_COLOR = vec4(v3Color, u_v4Color.a * fAlpha);
}
