// Fragment stage of "2d_color_program": the object's plain colour, for full-window fades, the
// combo bar and text boxes.
// Reads: u_v4Color.

void main()
{
    CORE_OUT_COLOR = u_v4Color;
}
