// Vertex stage of the game's 2D programs (simple, colour, border, icon, bar): the unit quad
// through the object's screen-view matrix, sent untransposed.
// Reads: a_v3RawPosition (the quad, -0.5..0.5), u_m3ScreenView, u_v4TexParam (texture size in
// xy, offset in zw).
// Writes: v_v2TexCoord (texture coordinate, the texture's first row at the top edge) and
// v_v2Corner (the place on the quad, (0, 0) top left to (1, 1) bottom right, whatever the
// texture parameters).

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec2 v_v2Corner;

void main()
{
    vec3 v3Screen = u_m3ScreenView * vec3(a_v3RawPosition.xy, 1.0);
    gl_Position = vec4(v3Screen.xy, 0.0, 1.0);

    v_v2Corner = vec2(0.5 + a_v3RawPosition.x, 0.5 - a_v3RawPosition.y);
    v_v2TexCoord = v_v2Corner * u_v4TexParam.xy + u_v4TexParam.zw;
}
