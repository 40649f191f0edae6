// Shared by every shader: the engine puts it after its own defines (CORE_NUM_*, the stage,
// "_CORE_QUALITY_" and a shader's option lines) and before the shader's text.
//
// It gives one vocabulary for both GL paths:
// - GLSL 1.30 and later (uniform buffers, "#version" = the driver's GLSL version): in/out,
//   texture(), the fragment outputs o_av4OutColor[], the blocks b_Transform and b_Ambient;
// - GLSL 1.10 (GL 2.1, or "Graphics"/"FallbackMode"): attribute/varying, texture2D(),
//   gl_FragColor, and the same view and light names as plain uniforms, which each program
//   sends itself.
// Shaders write CORE_IN (vertex inputs), CORE_VARYING (out in the vertex stage, in in the
// fragment stage), CORE_OUT_COLOR and coreTexture2D(unit, uv), and use the names declared here.
#define CORE_GLOBAL_SHADER_CODE (1)

#if (__VERSION__) >= 130
    #if (__VERSION__) < 140
        #extension GL_ARB_uniform_buffer_object : enable
    #endif
    #define CORE_IN in
    #if defined(_CORE_VERTEX_SHADER_)
        #define CORE_VARYING out
    #else
        #define CORE_VARYING in
    #endif
    #define coreTexture2D(unit, uv) texture(u_as2Texture2D[unit], uv)
#else
    #define CORE_IN attribute
    #define CORE_VARYING varying
    #define coreTexture2D(unit, uv) texture2D(u_as2Texture2D[unit], uv)
#endif

// The engine's instancing (batch lists, particles) needs uniform buffers; a shader that asks
// for it with the option line gets per-instance attributes only where they exist.
#if defined(_CORE_OPTION_INSTANCING_) && ((__VERSION__) >= 130)
    #define CORE_INSTANCED (1)
#endif

// One light: position, direction and value (colour times strength in w).
struct coreLight
{
    vec4 v4Position;
    vec4 v4Direction;
    vec4 v4Value;
};

#if (__VERSION__) >= 130
    layout(std140) uniform b_Transform
    {
        mat4 u_m4ViewProj;
        mat4 u_m4Camera;
        mat4 u_m4Perspective;
        mat4 u_m4Ortho;
        vec4 u_v4Resolution;
    };
    layout(std140) uniform b_Ambient
    {
        coreLight u_aLight[CORE_NUM_LIGHTS];
    };
#else
    uniform mat4 u_m4ViewProj;
    uniform mat4 u_m4Camera;
    uniform mat4 u_m4Perspective;
    uniform mat4 u_m4Ortho;
    uniform vec4 u_v4Resolution;
    uniform coreLight u_aLight[CORE_NUM_LIGHTS];
#endif

// Per-object values the drawing code sends (2D objects: u_m3ScreenView, u_v4Color,
// u_v4TexParam; 3D objects: position, size, rotation quaternion, colour, texture parameters
// with the texture size in xy and its offset in zw).
uniform mat3 u_m3ScreenView;
uniform vec3 u_v3Position;
uniform vec3 u_v3Size;
uniform vec4 u_v4Rotation;
uniform vec4 u_v4Color;
uniform vec4 u_v4TexParam;

uniform sampler2D u_as2Texture2D[CORE_NUM_TEXTURES_2D];
uniform sampler2DShadow u_as2TextureShadow[CORE_NUM_TEXTURES_SHADOW];

#if defined(_CORE_VERTEX_SHADER_)
    // Model vertices (a floor or a quad may feed only some of them).
    CORE_IN vec3 a_v3RawPosition;
    CORE_IN vec2 a_v2RawTexCoord;
    CORE_IN vec3 a_v3RawNormal;
    CORE_IN vec4 a_v4RawTangent;

    // Per-instance values: attributes when drawn instanced, else what the engine sends instead
    // (batch lists draw each object with its own uniforms; particle systems send uniforms of
    // the attribute names, and the colour as u_v4Color).
    #if defined(CORE_INSTANCED)
        CORE_IN vec3 a_v3DivPosition;
        CORE_IN vec3 a_v3DivSize;
        CORE_IN vec3 a_v3DivData;
        CORE_IN vec4 a_v4DivRotation;
        CORE_IN vec4 a_v4DivColor;
        CORE_IN vec4 a_v4DivTexParam;
        #define CORE_PARTICLE_POSITION a_v3DivPosition
        #define CORE_PARTICLE_DATA     a_v3DivData
        #define CORE_PARTICLE_COLOR    a_v4DivColor
        #define CORE_OBJECT_POSITION   a_v3DivPosition
        #define CORE_OBJECT_SIZE       a_v3DivSize
        #define CORE_OBJECT_ROTATION   a_v4DivRotation
        #define CORE_OBJECT_COLOR      a_v4DivColor
        #define CORE_OBJECT_TEXPARAM   a_v4DivTexParam
    #else
        #if defined(_CORE_OPTION_INSTANCING_)
            uniform vec3 a_v3DivPosition;
            uniform vec3 a_v3DivData;
        #endif
        #define CORE_PARTICLE_POSITION a_v3DivPosition
        #define CORE_PARTICLE_DATA     a_v3DivData
        #define CORE_PARTICLE_COLOR    u_v4Color
        #define CORE_OBJECT_POSITION   u_v3Position
        #define CORE_OBJECT_SIZE       u_v3Size
        #define CORE_OBJECT_ROTATION   u_v4Rotation
        #define CORE_OBJECT_COLOR      u_v4Color
        #define CORE_OBJECT_TEXPARAM   u_v4TexParam
    #endif

    // Drawn instanced, the vertex stage hands the object's colour to the fragment stage flat
    // (unchanged, not interpolated), so both read the very value a uniform would give.
    #if defined(CORE_INSTANCED)
        flat out vec4 v_v4ObjectColor;
        #define corePassObjectColor() (v_v4ObjectColor = a_v4DivColor)
    #else
        #define corePassObjectColor()
    #endif

    // Turns a vector by a unit quaternion (x, y, z, w).
    vec3 coreQuatApply(vec4 q, vec3 v)
    {
        return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
    }

    // A model vector in world space: scaled, turned (unless the shader's option line says the
    // object never turns) and moved by the object.
    vec3 coreObjectPoint(vec3 v3Model)
    {
    #if defined(_CORE_OPTION_NO_ROTATION_)
        return CORE_OBJECT_POSITION + v3Model * CORE_OBJECT_SIZE;
    #else
        return CORE_OBJECT_POSITION + coreQuatApply(CORE_OBJECT_ROTATION, v3Model * CORE_OBJECT_SIZE);
    #endif
    }
    vec3 coreObjectNormal(vec3 v3Model)
    {
    #if defined(_CORE_OPTION_NO_ROTATION_)
        return normalize(v3Model);
    #else
        return normalize(coreQuatApply(CORE_OBJECT_ROTATION, v3Model));
    #endif
    }
#else
    // The object's colour: from the vertex stage when drawn instanced (see corePassObjectColor),
    // else the uniform.
    #if defined(CORE_INSTANCED)
        flat in vec4 v_v4ObjectColor;
        #define CORE_OBJECT_COLOR v_v4ObjectColor
    #else
        #define CORE_OBJECT_COLOR u_v4Color
    #endif

    #if (__VERSION__) >= 130
        out vec4 o_av4OutColor[CORE_NUM_OUTPUTS];
        #define CORE_OUT_COLOR o_av4OutColor[0]
    #else
        #define CORE_OUT_COLOR gl_FragColor
    #endif
#endif

// A world direction or point in view space (x right, y up, the camera looking along -z). The
// camera matrix is sent as stored, so it is applied from the left.
vec3 coreViewDirection(vec3 v3World)
{
    return (u_m4Camera * vec4(v3World, 0.0)).xyz;
}
vec3 coreViewPoint(vec3 v3World)
{
    return (u_m4Camera * vec4(v3World, 1.0)).xyz;
}

// The scene's key light in view space: light 0's direction (the engine's default points
// straight down), or straight down when it has none; its colour is value x strength.
vec3 coreKeyLightDirection()
{
    vec3 v3Direction = u_aLight[0].v4Direction.xyz;
    if (dot(v3Direction, v3Direction) < 0.0001) v3Direction = vec3(0.0, 0.0, -1.0);
    return normalize(coreViewDirection(-v3Direction));
}
// The same key light in world space: the direction towards it. The camera matrix is a rotation
// and a translation, so angles between directions are the same in both spaces; surfaces lit in
// world space need no camera transform per pixel.
vec3 coreKeyLightWorldDirection()
{
    vec3 v3Direction = u_aLight[0].v4Direction.xyz;
    if (dot(v3Direction, v3Direction) < 0.0001) v3Direction = vec3(0.0, 0.0, -1.0);
    return normalize(-v3Direction);
}
// From a point given in view space to the camera, in world space: the transposed rotation, one
// column at a time (GLSL 1.10 cannot take a mat3 from a mat4).
vec3 coreWorldToCamera(vec3 v3ViewPoint)
{
    return -vec3(dot(v3ViewPoint, u_m4Camera[0].xyz), dot(v3ViewPoint, u_m4Camera[1].xyz), dot(v3ViewPoint, u_m4Camera[2].xyz));
}
vec3 coreKeyLightColor()
{
    return u_aLight[0].v4Value.rgb * u_aLight[0].v4Value.a;
}
