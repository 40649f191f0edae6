// Test program for 3D objects drawn one by one: model position x size, turned by the rotation
// quaternion and moved by the position, taken straight as clip coordinates (no camera), so
// tests can predict every pixel.
#if __VERSION__ >= 130
    #define TEST_IN in
    #define TEST_OUT out
#else
    #define TEST_IN attribute
    #define TEST_OUT varying
#endif

TEST_IN vec3 a_v3RawPosition;
TEST_OUT vec4 v_v4Color;

uniform vec3 u_v3Position;
uniform vec3 u_v3Size;
uniform vec4 u_v4Rotation;
uniform vec4 u_v4Color;

vec3 Rotate(vec4 q, vec3 v)
{
    return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

void main()
{
    vec3 v3Position = u_v3Position + Rotate(u_v4Rotation, a_v3RawPosition * u_v3Size);
    gl_Position = vec4(v3Position.xy, 0.0, 1.0);
    v_v4Color = u_v4Color;
}
