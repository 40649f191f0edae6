// Fragment stage of "default_2d_program" and the game's "2d_simple_program": the texture of
// unit 0 times the object's colour. Frame buffers without blits copy to the window with it;
// buttons, logos and pictures draw with it too.
// Reads: u_as2Texture2D[0], u_v4Color; v_v2TexCoord from default_2d.vert or simple_2d.vert.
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
    CORE_OUT_COLOR = coreTexture2D(0, v_v2TexCoord) * u_v4Color;
}
