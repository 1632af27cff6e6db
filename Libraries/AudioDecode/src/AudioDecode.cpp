/*
 * Turns away an input that lacks one of its three callbacks, then passes it to the requested
 * codec's opener.
 */
#include "Decoders.h"

namespace audiodecode
{
    std::unique_ptr<Decoder> open(Codec codec, const Input& input)
    {
        if (!input.read || !input.seek || !input.tell)
            return nullptr;
        switch (codec)
        {
        case Codec::OggVorbis: return openOggVorbis(input);
        case Codec::Wav: return openWav(input);
        case Codec::Mp3: return openMp3(input);
        }
        // Reached only by a value outside the enumeration.
        return nullptr;
    }
}
