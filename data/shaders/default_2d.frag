// Fragment stage of "default_2d_program": the texture of unit 0 times the object's colour.
// Frame buffers without blits copy to the window with it; buttons draw with it too.
#if __VERSION__ >= 130
    #define DEFAULT_2D_IN in
    #define DEFAULT_2D_TEXTURE texture
    #define DEFAULT_2D_COLOR o_v4Color
    out vec4 o_v4Color;
#else
    #define DEFAULT_2D_IN varying
    #define DEFAULT_2D_TEXTURE texture2D
    #define DEFAULT_2D_COLOR gl_FragColor
#endif

DEFAULT_2D_IN vec2 v_v2TexCoord;

uniform sampler2D u_as2Texture2D[4];
uniform vec4 u_v4Color;

void main()
{
    DEFAULT_2D_COLOR = DEFAULT_2D_TEXTURE(u_as2Texture2D[0], v_v2TexCoord) * u_v4Color;
}
