// Test programs for 3D objects, batch lists and particles: the colour from the vertex stage.
#if __VERSION__ >= 130
    #define TEST_IN in
    #define TEST_COLOR o_v4Color
    out vec4 o_v4Color;
#else
    #define TEST_IN varying
    #define TEST_COLOR gl_FragColor
#endif

TEST_IN vec4 v_v4Color;

void main()
{
    TEST_COLOR = v_v4Color;
}
