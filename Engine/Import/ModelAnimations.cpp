/*
 * Extracts the animations of a model file into clip assets, one per animation, in a folder named
 * after the model. The import entry point checks the name and the file, loads the scene and hands
 * it on; processing can also be called directly with a scene that is already loaded. Each
 * animation gets a clip name, then a reused or new clip, whose nodes are filled with keys frame by
 * frame before it is saved. A refused name or a failed save is logged and the next animation goes
 * on.
 */
#include "Import/ModelAnimations.h"

#include <algorithm>

#include <assimp/Importer.hpp>
#include <assimp/anim.h>
#include <assimp/scene.h>

#include "Assets/AnimationClip.h"
#include "Core/Debug.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"

namespace GX
{
    namespace
    {
        template <class Key>
        const Key& keyAt(const Key* keys, unsigned count, unsigned frame)
        {
            // A frame past the end gives the last key. The count must be at least 1, since 0 - 1
            // wraps to the largest unsigned value and the clamp would no longer hold; the callers
            // check this first.
            return keys[std::min(frame, count - 1)];
        }
    }

    std::string animationClipName(const std::string& modelName, const std::string& animationName, unsigned index)
    {
        const std::string folder = IO::getFilePath(modelName) + IO::getFileNameWithoutExtension(modelName) + "/";
        if (animationName.empty())
            return folder + "Animation " + std::to_string(index) + ".animation";
        // One file inside the clip folder: separators and control characters become "_".
        std::string safe = animationName;
        // "Run/Fast" becomes "Run_Fast". The cast keeps bytes of 128 and above, as in UTF-8 names,
        // from counting as negative and being replaced where char is signed.
        for (char& c : safe)
            if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32)
                c = '_';
        // These two would name the folder itself or its parent. The empty result tells
        // processAnimations to skip the animation.
        if (safe == "." || safe == "..")
            return std::string();
        return folder + safe;
    }

    void importAnimations(std::string location, std::string name)
    {
        if (!Asset::checkName(location, name))
            return;
        if (!IO::fileExists(location + name))
        {
            Debug::logError(Debug::importError(location + name) + "File does not exists", true);
            return;
        }
        ImportedModel model = importModel(location, name);
        if (model.scene)
            processAnimations(model.scene, location, name);
        // The scene belongs to the Assimp importer, so the importer may go only after the
        // processing. It is deleted even if no scene was loaded.
        delete model.importer;
    }

    void processAnimations(const aiScene* scene, std::string location, std::string name)
    {
        if (!scene || !scene->mAnimations || scene->mNumAnimations == 0)
            return;
        IO::createDir(location + IO::getFilePath(name) + IO::getFileNameWithoutExtension(name), false);

        for (unsigned k = 0; k < scene->mNumAnimations; ++k)
        {
            const aiAnimation* animation = scene->mAnimations[k];
            const std::string clipName = animationClipName(name, animation->mName.C_Str(), k);
            if (clipName.empty() || !Asset::checkName(location, clipName))
            {
                Debug::logError("[" + location + name + "] Animation name refused: " + animation->mName.C_Str(), true);
                continue;
            }

            AnimationClip* clip = AnimationClip::load(location, clipName, false);
            if (clip)
            {
                // An existing clip is refilled in place, so a repeated import replaces its nodes
                // instead of adding to them. Pointers to the old nodes become invalid here.
                for (AnimationClipNode* node : clip->nodes)
                    delete node;
                clip->nodes.clear();
            }
            else
            {
                // Registered, so that a later extraction in this run finds it.
                clip = AnimationClip::create(location, clipName);
                clip->load();
            }
            // The extra 1 counts both end frames: a duration of 30 ticks gives 31 frames, 0 to 30,
            // matching the key loop below.
            clip->duration = static_cast<float>(animation->mDuration + 1.0);
            clip->framesPerSecond = static_cast<float>(animation->mTicksPerSecond);

            for (unsigned c = 0; c < animation->mNumChannels; ++c)
            {
                const aiNodeAnim* channel = animation->mChannels[c];
                auto* node = new AnimationClipNode();
                node->name = channel->mNodeName.C_Str();
                // The hash is taken from the stored name, so the name has to be set first.
                node->nameHash = Hash::fnv1a(node->name);
                // A kind without keys stays empty: the node keeps its own value for it.
                for (unsigned i = 0; static_cast<double>(i) < animation->mDuration + 1.0; ++i)
                {
                    // Keys are picked by index, not by time: with a duration of 4 and three keys,
                    // frames 0 to 4 take keys 0, 1, 2, 2, 2. Repeated keys keep their original
                    // time.
                    if (channel->mNumPositionKeys > 0)
                    {
                        const aiVectorKey& key = keyAt(channel->mPositionKeys, channel->mNumPositionKeys, i);
                        node->positionKeys.push_back(
                            {static_cast<double>(static_cast<float>(key.mTime)),
                             glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z)});
                    }
                    if (channel->mNumScalingKeys > 0)
                    {
                        const aiVectorKey& key = keyAt(channel->mScalingKeys, channel->mNumScalingKeys, i);
                        node->scaleKeys.push_back({static_cast<double>(static_cast<float>(key.mTime)),
                                                   glm::vec3(key.mValue.x, key.mValue.y, key.mValue.z)});
                    }
                    if (channel->mNumRotationKeys > 0)
                    {
                        const aiQuatKey& key = keyAt(channel->mRotationKeys, channel->mNumRotationKeys, i);
                        // The glm constructor takes w first; passing x first would give a
                        // different rotation.
                        node->rotationKeys.push_back(
                            {static_cast<double>(static_cast<float>(key.mTime)),
                             glm::quat(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z)});
                    }
                }
                node->clip = clip;
                clip->nodes.push_back(node);
            }

            // Catching inside the loop confines a failed save to its own clip, which stays filled
            // in memory.
            try
            {
                clip->save(location + clipName);
            }
            catch (const std::exception& e)
            {
                Debug::logError("[" + location + clipName + "] " + Asset::describe(e), true);
            }
        }
    }
}
