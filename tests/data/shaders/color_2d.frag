// Test program for 2D objects: the object's colour.
#if __VERSION__ >= 130
    #define TEST_COLOR o_v4Color
    out vec4 o_v4Color;
#else
    #define TEST_COLOR gl_FragColor
#endif

uniform vec4 u_v4Color;

void main()
{
    TEST_COLOR = u_v4Color;
}
