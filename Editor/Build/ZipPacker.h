#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct zip;

namespace GX
{
    // Adds files to a libzip archive with their deflating done on worker
    // threads a few entries ahead of libzip's writer (libzip alone deflates
    // one entry after another). The archive reads the same as one made with
    // zip_source_file: deflated entries, the files' times. One packer per
    // archive, used on the archive's thread; it must outlive zip_close.
    class ZipPacker
    {
    public:
        ZipPacker();
        ~ZipPacker();
        ZipPacker(const ZipPacker&) = delete;
        ZipPacker& operator=(const ZipPacker&) = delete;

        // Adds the file under the entry name (UTF-8, flagged so); false with
        // the archive's error set (zip_strerror) when libzip refuses it.
        bool addFile(zip* archive, const std::string& file, const std::string& name);
        // Call right before zip_close, once every file is added.
        void startWriting();
        // The first file that could not be read or packed while writing ("\"path\" reason"), or empty.
        const std::string& failure() const;

    private:
        struct State;
        std::unique_ptr<State> state;
    };
}
