
uniform vec4 u_skinned;
uniform mat4 u_boneMatrix[128];

mat4 skinMatrix(vec4 indices, vec4 weights)
{
    return u_boneMatrix[int(indices.x)] * weights.x + u_boneMatrix[int(indices.y)] * weights.y +
           u_boneMatrix[int(indices.z)] * weights.z + u_boneMatrix[int(indices.w)] * weights.w;
}
