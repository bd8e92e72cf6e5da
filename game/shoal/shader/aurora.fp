// aurora.fp - the curtain's light: green at its foot, violet at its top,
// brightest just above the foot and fading out upward, in rays that drift
// along it.
uniform vec4 aurora;  // x: time in seconds, y: brightness

void main()
{
    float x = gl_TexCoord[0].x;
    float y = gl_TexCoord[0].y;
    float t = aurora.x;
    vec3 foot = vec3(0.25, 1.0, 0.55);
    vec3 top = vec3(0.55, 0.25, 0.9);
    vec3 colour = mix(foot, top, smoothstep(0.15, 0.9, y));
    float body = smoothstep(0.0, 0.08, y) * (1.0 - y) * (1.0 - y);
    float rays = 0.55 + 0.25 * sin(x * 71.0 + t * 0.9) + 0.2 * sin(x * 173.0 - t * 1.7);
    gl_FragColor = vec4(colour * gl_Color.rgb, aurora.y * body * rays * gl_TexCoord[0].z * gl_Color.a);
}
