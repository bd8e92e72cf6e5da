// demoWave.fp - the main script's picture-in-picture: a render target's
// colour texture seen through moving water. Each texel is fetched from a
// place pushed by two travelling sines, the three colour channels a little
// apart, and the picture fades out at its border.
uniform sampler2D tex;
uniform vec4 wave;  // x: time in seconds, y: amplitude in texture units, z: frequency

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    float t = wave.x;
    vec2 d = vec2(sin(uv.y * wave.z + t * 2.0), cos(uv.x * wave.z * 0.8 + t * 1.7)) * wave.y;
    float r = texture2D(tex, uv + d * 1.25).r;
    float g = texture2D(tex, uv + d).g;
    float b = texture2D(tex, uv + d * 0.75).b;
    float border = min(min(uv.x, uv.y), min(1.0 - uv.x, 1.0 - uv.y));
    gl_FragColor = vec4(r, g, b, smoothstep(0.0, 0.05, border));
}
