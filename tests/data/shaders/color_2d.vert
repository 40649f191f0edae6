// Test program for 2D objects: the unit quad through the screen-view matrix, untextured.
#if __VERSION__ >= 130
    #define TEST_IN in
#else
    #define TEST_IN attribute
#endif

TEST_IN vec3 a_v3RawPosition;
uniform mat3 u_m3ScreenView;

void main()
{
    vec3 v3Screen = u_m3ScreenView * vec3(a_v3RawPosition.xy, 1.0);
    gl_Position = vec4(v3Screen.xy, 0.0, 1.0);
}
