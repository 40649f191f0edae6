// Vertex stage of "default_label_program": a label's quad through its screen-view matrix (a
// row vector times the matrix, sent untransposed), with texture coordinates that put the text's
// first row at the quad's top edge; the texture size picks the used part of a label's reserve.
// Reads: a_v3RawPosition, u_m3ScreenView, u_v4TexParam.
#if !defined(CORE_GLOBAL_SHADER_CODE)
    // Without the game's global code (the engine on its own) the shader declares what it uses.
    #if __VERSION__ >= 130
        #define CORE_IN in
        #define CORE_VARYING out
    #else
        #define CORE_IN attribute
        #define CORE_VARYING varying
    #endif
    CORE_IN vec3 a_v3RawPosition;
    uniform mat3 u_m3ScreenView;
    uniform vec4 u_v4TexParam;
#endif

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    vec3 v3Screen = u_m3ScreenView * vec3(a_v3RawPosition.xy, 1.0);
    gl_Position = vec4(v3Screen.xy, 0.0, 1.0);

    vec2 v2Corner = vec2(0.5 + a_v3RawPosition.x, 0.5 - a_v3RawPosition.y);
    v_v2TexCoord = v2Corner * u_v4TexParam.xy + u_v4TexParam.zw;
}
