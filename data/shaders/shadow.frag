// Fragment stage of "shadow_program" (and "shadow_instanced_program"): a soft, dark blot under
// the rock and the drinks. Its shape is the texture's alpha ("effect_shadow.png"); the colour's
// alpha fades it.
// Reads: u_as2Texture2D[0], u_v4Color (alpha).

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    float fShape = coreTexture2D(0, v_v2TexCoord).a;
    CORE_OUT_COLOR = vec4(0.0, 0.0, 0.02, 0.85 * fShape * CORE_OBJECT_COLOR.a);
}
