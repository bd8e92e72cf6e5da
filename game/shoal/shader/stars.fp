// stars.fp - a star: a bright core in the current colour that fades to
// nothing at the square's inscribed circle.
void main()
{
    vec2 d = gl_TexCoord[0].xy * 2.0 - 1.0;
    float a = clamp(1.0 - dot(d, d), 0.0, 1.0);
    gl_FragColor = vec4(gl_Color.rgb, gl_Color.a * a * a);
}
