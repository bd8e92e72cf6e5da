// waves.fp - the glint worked out per vertex.
void main()
{
    gl_FragColor = gl_Color;
}
