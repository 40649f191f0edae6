// Vertex stage of "fill_program": the dance floor's backdrop, a full-window 2D layer placed at
// the far end of the depth range. Drawn after the floor with the depth test on, it fills only
// what the floor left empty (beside it and through its holes).
// Reads: a_v3RawPosition, u_m3ScreenView, u_v4TexParam (repeat in xy, sliding offset in zw).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec2 v_v2Corner;

void main()
{
    vec3 v3Screen = u_m3ScreenView * vec3(a_v3RawPosition.xy, 1.0);
    gl_Position = vec4(v3Screen.xy, 0.99999, 1.0);

    v_v2Corner = vec2(0.5 + a_v3RawPosition.x, 0.5 - a_v3RawPosition.y);
    v_v2TexCoord = v_v2Corner * u_v4TexParam.xy + u_v4TexParam.zw;
}
