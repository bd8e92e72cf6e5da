// waterRipples.fp - one step of the ripple simulation on a height field.
//
// The classic two-buffer wave equation: the next height of a texel is half
// the sum of its four neighbours in the newest state, less its own height in
// the state before that, slightly damped so that ripples die out. The pass
// covers the target texel for texel (fboDefault.vp), and the state textures
// keep one half float a texel in alpha.
uniform sampler2D prevTex;  // the newest state
uniform sampler2D currTex;  // the state before it
uniform vec4 Misc;          // xy: the size of one texel in texture units

const float damping = 0.985;

void main()
{
    // The fragment's own window position names its texel's centre exactly,
    // whatever texture coordinates the quad carried.
    vec2 uv = gl_FragCoord.xy * Misc.xy;
    float left = texture2D(prevTex, uv - vec2(Misc.x, 0.0)).a;
    float right = texture2D(prevTex, uv + vec2(Misc.x, 0.0)).a;
    float down = texture2D(prevTex, uv - vec2(0.0, Misc.y)).a;
    float up = texture2D(prevTex, uv + vec2(0.0, Misc.y)).a;
    // Pairs summed first: mirrored texels then add the same numbers.
    float next = ((left + right) + (down + up)) * 0.5 - texture2D(currTex, uv).a;
    gl_FragColor = vec4(next * damping);
}
