// Deflating of zip entries on worker threads ahead of libzip's writer.

#include "Build/ZipPacker.h"

#include "Core/IO.h"

#include <libdeflate.h>
#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <future>
#include <thread>
#include <vector>

namespace GX
{
    namespace
    {
        // Files larger than this are left to libzip's own reader and compressor.
        constexpr std::uint64_t largestInMemory = 256ull << 20;

        // One entry's data as it goes into the archive.
        struct PackedEntry
        {
            bool ok = false;
            std::string error;
            std::vector<unsigned char> data;
            std::uint64_t size = 0;
            std::uint32_t crc = 0;
        };

        // Reads the whole file and deflates it at zip's default level (6), with
        // libdeflate (about twice zlib's speed at that level, a like size).
        // Every entry is deflated, as libzip does with added files.
        PackedEntry packEntry(const std::string& path)
        {
            PackedEntry entry;
            std::optional<std::vector<unsigned char>> bytes = IO::readFile(path);
            if (!bytes)
            {
                entry.error = "cannot be read";
                return entry;
            }
            const std::vector<unsigned char>& raw = *bytes;
            entry.size = raw.size();
            entry.crc = libdeflate_crc32(0, raw.data(), raw.size());
            libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
            if (!compressor)
            {
                entry.error = "cannot be compressed: out of memory";
                return entry;
            }
            std::vector<unsigned char> out(libdeflate_deflate_compress_bound(compressor, raw.size()));
            const std::size_t written =
                libdeflate_deflate_compress(compressor, raw.data(), raw.size(), out.data(), out.size());
            libdeflate_free_compressor(compressor);
            if (written == 0)
            {
                entry.error = "cannot be compressed";
                return entry;
            }
            out.resize(written);
            entry.data = std::move(out);
            entry.ok = true;
            return entry;
        }

        // The entries of one archive in archive order, packed on worker threads
        // while libzip writes: opening entry i starts the packing of the next
        // `window` entries, so at most that many are held in memory.
        class Packer
        {
        public:
            explicit Packer(std::size_t window) : window(std::max<std::size_t>(1, window)) {}

            std::size_t add(const std::string& path)
            {
                paths.push_back(path);
                results.emplace_back();
                return paths.size() - 1;
            }

            PackedEntry take(std::size_t index)
            {
                const std::size_t until = std::min(paths.size(), index + window);
                while (launched < until)
                {
                    results[launched] = std::async(std::launch::async, packEntry, paths[launched]);
                    ++launched;
                }
                // A source opened again after its data was handed over packs it anew.
                if (index >= launched || !results[index].valid())
                    return packEntry(paths[index]);
                return results[index].get();
            }

            const std::string& path(std::size_t index) const { return paths[index]; }
            // The first entry that could not be packed, for the error line.
            void noteFailure(const std::string& text)
            {
                if (failure.empty())
                    failure = text;
            }
            std::string failure;
            // Set once every entry is added: the archive is being written.
            bool writing = false;

        private:
            std::size_t window;
            std::size_t launched = 0;
            std::vector<std::string> paths;
            std::vector<std::future<PackedEntry>> results;
        };

        struct EntrySource
        {
            Packer* packer = nullptr;
            std::size_t index = 0;
            time_t mtime = 0;
            std::uint64_t fileSize = 0;
            bool packed = false;
            bool released = false;
            PackedEntry entry;
            std::uint64_t packedSize = 0;
            std::uint64_t offset = 0;
            zip_error_t error;

            // The entry's data, packed on first use (the method must be known at the first stat).
            bool ensurePacked()
            {
                if (!packed)
                {
                    entry = packer->take(index);
                    packed = true;
                    packedSize = entry.data.size();
                }
                if (!entry.ok)
                {
                    zip_error_set(&error, ZIP_ER_READ, ENOENT);
                    packer->noteFailure("\"" + packer->path(index) + "\" " + entry.error);
                }
                return entry.ok;
            }
        };

        zip_int64_t entryCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
        {
            auto* source = static_cast<EntrySource*>(state);
            switch (command)
            {
            case ZIP_SOURCE_OPEN:
                if (source->released)
                {
                    // Opened again after its data was handed over: packed anew, the same bytes.
                    source->entry = packEntry(source->packer->path(source->index));
                    source->released = false;
                }
                if (!source->ensurePacked())
                    return -1;
                source->offset = 0;
                return 0;
            case ZIP_SOURCE_READ:
            {
                const std::uint64_t left = source->entry.data.size() - source->offset;
                const std::uint64_t count = std::min<std::uint64_t>(left, length);
                std::memcpy(data, source->entry.data.data() + source->offset, std::size_t(count));
                source->offset += count;
                return zip_int64_t(count);
            }
            case ZIP_SOURCE_CLOSE:
                std::vector<unsigned char>().swap(source->entry.data);
                source->released = true;
                return 0;
            case ZIP_SOURCE_STAT:
            {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                if (!source->packer->writing)
                {
                    // Asked while entries are still being added: what the file system tells.
                    st->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE;
                    st->mtime = source->mtime;
                    st->size = source->fileSize;
                    return sizeof(zip_stat_t);
                }
                if (!source->ensurePacked())
                    return -1;
                st->valid = ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
                st->mtime = source->mtime;
                st->comp_method = ZIP_CM_DEFLATE;
                st->size = source->entry.size;
                st->crc = source->entry.crc;
                st->comp_size = source->packedSize;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&source->error, data, length);
            case ZIP_SOURCE_FREE:
                zip_error_fini(&source->error);
                delete source;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
            }
        }

    }

    struct ZipPacker::State
    {
        // Up to two entries per core in flight (at most 16), so the workers stay
        // busy while the writer waits for a large one.
        Packer packer{std::min(16u, 2 * std::max(1u, std::thread::hardware_concurrency()))};
    };

    ZipPacker::ZipPacker() : state(std::make_unique<State>()) {}

    ZipPacker::~ZipPacker() = default;

    bool ZipPacker::addFile(zip* archive, const std::string& file, const std::string& name)
    {
        struct stat info{};
        const bool known = ::stat(file.c_str(), &info) == 0;
        zip_source_t* source = nullptr;
        if (known && std::uint64_t(info.st_size) > largestInMemory)
            source = zip_source_file(archive, file.c_str(), 0, 0);
        else
        {
            auto* entry = new EntrySource;
            entry->packer = &state->packer;
            entry->index = state->packer.add(file);
            entry->mtime = known ? info.st_mtime : std::time(nullptr);
            entry->fileSize = known ? std::uint64_t(info.st_size) : 0;
            zip_error_init(&entry->error);
            source = zip_source_function(archive, entryCallback, entry);
            if (!source)
            {
                zip_error_fini(&entry->error);
                delete entry;
            }
        }
        if (!source)
            return false;
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
        {
            zip_source_free(source);
            return false;
        }
        return true;
    }

    void ZipPacker::startWriting()
    {
        state->packer.writing = true;
    }

    const std::string& ZipPacker::failure() const
    {
        return state->packer.failure;
    }
}
