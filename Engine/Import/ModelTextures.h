#pragma once

#include <string>

struct aiScene;

namespace GX
{
    class TexturePrefetch;

    // Queues on `prefetch` the colour textures that the model's new materials
    // will load first, so that they are decoded while the model is converted:
    // for each material whose file does not exist yet, its embedded texture
    // (the extracted file's bytes when that exists, else the embedded bytes;
    // raw texels are left out) or the file it names relative to the model's
    // folder. The texture search itself is unchanged; a guess that turns out
    // wrong only costs the decode.
    void prefetchModelTextures(const aiScene* scene, const std::string& location, const std::string& modelName,
                               TexturePrefetch& prefetch);
}
