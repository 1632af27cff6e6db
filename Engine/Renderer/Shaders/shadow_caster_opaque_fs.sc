$input v_position, v_texcoord0

// Depth only, for casters whose albedo map is opaque everywhere: no texel of
// theirs can fail the caster program's alpha test.
void main()
{
}
