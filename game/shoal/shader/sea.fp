// sea.fp - shades the sea by the ripple height field.
//
// The slope of the heights (central differences over one texel) tilts the
// surface: slopes facing the sky's light catch it, slopes away darken, so a
// ripple reads as a bright and a dark ring. The base colour is the quad's
// gradient; a band of moonlight lies on the water under the moon.
uniform sampler2D ripples;
uniform vec4 sea;   // xy: one texel of the ripple state, z: slope strength, w: moon x (0..1)

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    float l = texture2D(ripples, uv - vec2(sea.x, 0.0)).a;
    float r = texture2D(ripples, uv + vec2(sea.x, 0.0)).a;
    float d = texture2D(ripples, uv - vec2(0.0, sea.y)).a;
    float u = texture2D(ripples, uv + vec2(0.0, sea.y)).a;
    vec2 slope = vec2(r - l, u - d) * sea.z;
    float light = clamp(0.6 * slope.x + slope.y, -1.0, 1.0);
    float dx = (uv.x - sea.w) * 9.0;
    float band = exp(-dx * dx) * (0.25 + 0.75 * uv.y);
    vec3 colour = gl_Color.rgb * (1.0 + 0.8 * light);
    colour += vec3(0.55, 0.6, 0.7) * max(light, 0.0) * 0.5;
    colour += vec3(0.35, 0.38, 0.45) * band * (0.35 + max(light, 0.0));
    gl_FragColor = vec4(colour, gl_Color.a);
}
