// Fragment stage of "default_label_program": text in the label's colour. A label's texture
// holds white text on black, so its grey level is the text's coverage and becomes the alpha;
// a picture drawn with this program shows its bright, opaque parts the same way.
// Reads: u_as2Texture2D[0], u_v4Color.
#if !defined(CORE_GLOBAL_SHADER_CODE)
    // Without the game's global code (the engine on its own) the shader declares what it uses.
    #if __VERSION__ >= 130
        #define CORE_VARYING in
        #define coreTexture2D(unit, uv) texture(u_as2Texture2D[unit], uv)
        #define CORE_OUT_COLOR o_v4Color
        out vec4 o_v4Color;
    #else
        #define CORE_VARYING varying
        #define coreTexture2D(unit, uv) texture2D(u_as2Texture2D[unit], uv)
        #define CORE_OUT_COLOR gl_FragColor
    #endif
    uniform sampler2D u_as2Texture2D[4];
    uniform vec4 u_v4Color;
#endif

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    vec4 v4Texel = coreTexture2D(0, v_v2TexCoord);
    CORE_OUT_COLOR = vec4(u_v4Color.rgb, u_v4Color.a * v4Texel.r * v4Texel.a);
}
