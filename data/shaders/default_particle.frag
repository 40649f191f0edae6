// Fragment stage of "particle_program" (with the instancing option): a soft glowing spark. The
// texture ("effect_particle.png") gives its shape in alpha and its light in colour, tinted and
// faded by the particle's colour.
// Reads: u_as2Texture2D[0]; v_v4Color from default_particle.vert.

CORE_VARYING vec2 v_v2TexCoord;
CORE_VARYING vec4 v_v4Color;

void main()
{
    vec4 v4Texel = coreTexture2D(0, v_v2TexCoord);
    CORE_OUT_COLOR = vec4(v4Texel.rgb * v_v4Color.rgb, v4Texel.a * v_v4Color.a);
}
