
vec3 linearToSrgb(vec3 c)
{
    c = max(c, vec3(0.0, 0.0, 0.0));
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4, 1.0 / 2.4, 1.0 / 2.4)) - 0.055;
    return mix(high, low, step(c, vec3(0.0031308, 0.0031308, 0.0031308)));
}
