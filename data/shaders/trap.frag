// Fragment stage of "trap_program": a see-through neon block with bright edges. It is drawn
// twice with depth writes off (back faces, then front faces), so the far edges glow through
// the near faces. The glow is pink-violet, white-hot along the cube's edges; the object's
// alpha makes it pulse and fade.
// Reads: u_v4Color (tint and alpha; drawn instanced, from the vertex stage); no texture.

CORE_VARYING vec3 v_v3Model;
CORE_VARYING vec3 v_v3ViewPosition;
CORE_VARYING vec3 v_v3ViewNormal;

void main()
{
    // Near an edge two of the three coordinates are near the cube's side (0.5).
    vec3 v3Side = abs(v_v3Model) * 2.0;
    float fSecond = max(min(v3Side.x, v3Side.y), min(max(v3Side.x, v3Side.y), v3Side.z));
    float fEdge = smoothstep(0.82, 0.97, fSecond);

    vec3 v3View = normalize(-v_v3ViewPosition);
    float fFresnel = 1.0 - abs(dot(normalize(v_v3ViewNormal), v3View));

    vec3 v3Color = mix(vec3(1.0, 0.3, 0.85), vec3(1.0, 0.9, 1.0), fEdge) * CORE_OBJECT_COLOR.rgb;
    float fAlpha = clamp(0.18 + 0.3 * fFresnel + 0.7 * fEdge, 0.0, 1.0);

    CORE_OUT_COLOR = vec4(v3Color, fAlpha * CORE_OBJECT_COLOR.a);
}
