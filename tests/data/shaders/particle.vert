// Test program for particle systems: the unit quad scaled by the particle's scale at its
// position, in clip coordinates. With instancing the per-particle values are attributes,
// without it uniforms of the same names.
#if __VERSION__ >= 130
    #define TEST_IN in
    #define TEST_OUT out
    TEST_IN vec3 a_v3DivPosition;
    TEST_IN vec3 a_v3DivData;
    TEST_IN vec4 a_v4DivColor;
    #define TEST_PARTICLE_COLOR a_v4DivColor
#else
    #define TEST_IN attribute
    #define TEST_OUT varying
    uniform vec3 a_v3DivPosition;
    uniform vec3 a_v3DivData;
    uniform vec4 u_v4Color;
    #define TEST_PARTICLE_COLOR u_v4Color
#endif

TEST_IN vec3 a_v3RawPosition;
TEST_OUT vec4 v_v4Color;

void main()
{
    vec3 v3Position = a_v3DivPosition + a_v3RawPosition * a_v3DivData.x;
    gl_Position = vec4(v3Position.xy, 0.0, 1.0);
    v_v4Color = TEST_PARTICLE_COLOR;
}
