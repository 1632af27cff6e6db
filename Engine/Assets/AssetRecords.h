/*
 * Two flat records for image assets: a texture with its dimensions, settings and byte payload, and
 * a cubemap that refers to its faces by name. Both pass their fields to the serializer after the
 * base class call. They are plain data without consistency checks, so code that reads one has to
 * validate it before use.
 */
#pragma once

#include "Serialization/Archive.h"
#include "Serialization/SBasic.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    // The ".texture" cache record (data type "Texture").
    class STexture : public Archive
    {
    public:
        bool operator==(const STexture&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(width);
            data(height);
            data(sourceWidth);
            data(sourceHeight);
            data(bitsPerPixel);
            data(mipCount);
            data(size);
            data(compression);
            data(compressionQuality);
            data(generateMipmaps);
            data(wrapMode);
            data(filterMode);
            data(maxResolution);
            data(border);
            data(bytes);
        }

        int32_t width = 0;
        int32_t height = 0;
        int32_t sourceWidth = 0;
        int32_t sourceHeight = 0;
        int32_t bitsPerPixel = 0;
        int32_t mipCount = 0;
        // Stored independently of `bytes`; nothing in the record keeps it equal to bytes.size().
        int32_t size = 0;
        // Settings like this one are saved as bare integers, so the meaning of each number has to
        // stay fixed for existing files.
        int32_t compression = 0;
        int32_t compressionQuality = 0;
        bool generateMipmaps = true;
        int32_t wrapMode = 0;
        int32_t filterMode = 0;
        int32_t maxResolution = 4096;
        SRect border;
        std::vector<unsigned char> bytes;
    };

    // The ".cubemap" record (data type "Cubemap"): six face texture names
    // relative to the assets folder, "" for a face that is not set.
    class SCubemap : public Archive
    {
    public:
        bool operator==(const SCubemap&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(faces);
        }

        // Starts with no elements, not six empty strings, so check the size before indexing a
        // face.
        std::vector<std::string> faces;
    };
}
