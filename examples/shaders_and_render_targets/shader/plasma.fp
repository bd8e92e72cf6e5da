// plasma.fp - a moving colour field: sums of sines over the texture
// coordinate, turned into a hue.
uniform vec4 plasma;  // x: time in seconds, y: scale

void main()
{
    vec2 p = gl_TexCoord[0].xy * plasma.y;
    float t = plasma.x;
    float v = sin(p.x + t) + sin(p.y * 1.3 - t * 0.7) + sin((p.x + p.y) * 0.7 + t * 1.3)
            + sin(length(p - vec2(plasma.y * 0.5)) * 1.5 - t * 2.0);
    vec3 c = 0.5 + 0.5 * cos(v * 1.2 + vec3(0.0, 2.1, 4.2));
    gl_FragColor = vec4(c * 0.55, 1.0);
}
