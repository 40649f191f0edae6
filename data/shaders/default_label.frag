// Fragment stage of "default_label_program": text in the label's colour. A label's texture
// holds white text on black, so its grey level is the text's coverage and becomes the alpha;
// a picture drawn with this program shows its bright, opaque parts the same way.
#if __VERSION__ >= 130
    #define DEFAULT_LABEL_IN in
    #define DEFAULT_LABEL_TEXTURE texture
    #define DEFAULT_LABEL_COLOR o_v4Color
    out vec4 o_v4Color;
#else
    #define DEFAULT_LABEL_IN varying
    #define DEFAULT_LABEL_TEXTURE texture2D
    #define DEFAULT_LABEL_COLOR gl_FragColor
#endif

DEFAULT_LABEL_IN vec2 v_v2TexCoord;

uniform sampler2D u_as2Texture2D[4];
uniform vec4 u_v4Color;

void main()
{
    vec4 v4Texel = DEFAULT_LABEL_TEXTURE(u_as2Texture2D[0], v_v2TexCoord);
    DEFAULT_LABEL_COLOR = vec4(u_v4Color.rgb, u_v4Color.a * v4Texel.r * v4Texel.a);
}
