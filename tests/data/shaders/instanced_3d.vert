// Test program for batch lists drawn instanced: the per-object values come from the instance
// attributes instead of uniforms; otherwise as object_3d.vert.
#if __VERSION__ >= 130
    #define TEST_IN in
    #define TEST_OUT out
#else
    #define TEST_IN attribute
    #define TEST_OUT varying
#endif

TEST_IN vec3 a_v3RawPosition;
TEST_IN vec3 a_v3DivPosition;
TEST_IN vec3 a_v3DivSize;
TEST_IN vec4 a_v4DivRotation;
TEST_IN vec4 a_v4DivColor;
TEST_IN vec4 a_v4DivTexParam;
TEST_OUT vec4 v_v4Color;

vec3 Rotate(vec4 q, vec3 v)
{
    return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

void main()
{
    vec3 v3Position = a_v3DivPosition + Rotate(a_v4DivRotation, a_v3RawPosition * a_v3DivSize);
    gl_Position = vec4(v3Position.xy, 0.0, 1.0);
    // The texture parameters only have to arrive; a zero size would hide the object.
    v_v4Color = a_v4DivColor * step(0.0, a_v4DivTexParam.x);
}
