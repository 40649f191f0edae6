// Vertex stage of "default_label_program": a label's quad through its screen-view matrix (a
// row vector times the matrix, sent untransposed), with texture coordinates that put the text's
// first row at the quad's top edge; the texture size picks the used part of a label's reserve.
#if __VERSION__ >= 130
    #define DEFAULT_LABEL_IN in
    #define DEFAULT_LABEL_OUT out
#else
    #define DEFAULT_LABEL_IN attribute
    #define DEFAULT_LABEL_OUT varying
#endif

DEFAULT_LABEL_IN vec3 a_v3RawPosition;
DEFAULT_LABEL_OUT vec2 v_v2TexCoord;

uniform mat3 u_m3ScreenView;
uniform vec4 u_v4TexParam;

void main()
{
    vec3 v3Screen = u_m3ScreenView * vec3(a_v3RawPosition.xy, 1.0);
    gl_Position = vec4(v3Screen.xy, 0.0, 1.0);

    vec2 v2Corner = vec2(0.5 + a_v3RawPosition.x, 0.5 - a_v3RawPosition.y);
    v_v2TexCoord = v2Corner * u_v4TexParam.xy + u_v4TexParam.zw;
}
