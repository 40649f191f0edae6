// Fragment stage of "2d_color_icon_program": an icon as a stencil in the object's colour. The
// texture gives the shape only: its alpha times its brightness (a white icon on transparency or
// on black both work); its own hue is replaced by the colour.
// Reads: u_as2Texture2D[0] (the icon), u_v4Color (colour and fade alpha).

CORE_VARYING vec2 v_v2TexCoord;

void main()
{
    vec4 v4Texel = coreTexture2D(0, v_v2TexCoord);
    float fShape = v4Texel.a * max(v4Texel.r, max(v4Texel.g, v4Texel.b));
    CORE_OUT_COLOR = vec4(u_v4Color.rgb, u_v4Color.a * fShape);
}
