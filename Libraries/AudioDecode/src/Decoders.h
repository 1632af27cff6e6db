#pragma once

#include "audiodecode/AudioDecode.h"

namespace audiodecode
{
    std::unique_ptr<Decoder> openOggVorbis(const Input& input);
    std::unique_ptr<Decoder> openWav(const Input& input);
    std::unique_ptr<Decoder> openMp3(const Input& input);
}
