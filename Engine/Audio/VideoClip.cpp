/*
 * Passes video clips to the shared named-file loader, supplying the "VideoClip" type name and the
 * wording for its missing-file message.
 */
#include "Audio/VideoClip.h"

#include "Audio/ClipAssets.h"
#include "Core/Services.h"

namespace GX
{
    VideoClip::VideoClip() : Asset(Services::scripting().getClass("VideoClip")) {}

    void VideoClip::reload() { reloadNamedFile(*this); }

    VideoClip* VideoClip::load(std::string location, std::string name, bool logMissing)
    {
        return loadNamedFile<VideoClip>(location, name, logMissing, "video clip");
    }

    void VideoClip::unloadAll() { unloadAllOfType("VideoClip"); }
}
