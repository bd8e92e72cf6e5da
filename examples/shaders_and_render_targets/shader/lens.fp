// lens.fp - shows a texture with a magnifying lens at a point: inside the
// lens the picture is enlarged and its colour channels drift apart towards
// the rim; outside it is dimmed a little.
uniform sampler2D tex;
uniform vec4 lens;  // xy: centre in texture units, z: radius, w: strength

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec2 d = uv - lens.xy;
    d.x *= 16.0 / 9.0;  // round on a wide screen
    float r = length(d) / lens.z;
    if (r < 1.0) {
        float k = 1.0 - lens.w * (1.0 - r * r);
        vec2 from = lens.xy + (uv - lens.xy) * k;
        vec2 spread = (uv - lens.xy) * 0.04 * r;
        gl_FragColor = vec4(texture2D(tex, from + spread).r, texture2D(tex, from).g,
                            texture2D(tex, from - spread).b, 1.0)
                       + vec4(0.15) * smoothstep(0.9, 1.0, r);
    } else {
        gl_FragColor = vec4(texture2D(tex, uv).rgb * 0.8, 1.0);
    }
}
