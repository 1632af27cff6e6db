#pragma once

#include <string>

struct aiScene;

namespace GX
{
    // Animations of a model become clips in a folder named after the model,
    // beside it: model's folder + model base name + "/" + animation name
    // (".animation" is added when saved). Channels are resampled to one key
    // per frame index without interpolation: frame i takes key i, or the last
    // key when there are fewer.

    // The clip name of animation `index`, relative to the location; empty when
    // the animation's name would leave the clip folder.
    std::string animationClipName(const std::string& modelName, const std::string& animationName, unsigned index);

    void importAnimations(std::string location, std::string name);
    void processAnimations(const aiScene* scene, std::string location, std::string name);
}
