/*
 * Writes and reads the common header and then hands over to the record; the field formats come
 * from subclasses through the virtual read and write methods. Reading has two sources: a stream,
 * or bytes in memory walked by a cursor. Each entry point first sets the mode and the input or
 * output, then lets readHeaderAndRecord or the record itself pull the fields, which can come back
 * to readBytes, takeBytes and checkCount. A non-null cursor wins over the stream in these, and
 * inputEnd bounds what bytesLeft reports for a stream. A Serializer holds the state of one
 * operation at a time.
 */
#include "Serialization/Serializer.h"

#include "Core/Hash.h"
#include "Serialization/Archive.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace GX
{
    namespace
    {
        void checkWritten(std::ostream& stream)
        {
            if (stream.fail())
                throw std::invalid_argument(Serializer::writeFailed);
        }

        // The hexadecimal MD5 digest of a header text: files and records hash the same few signatures and
        // data-type names over and over, so each thread keeps the digests it made.
        const std::string& headerDigest(const std::string& text)
        {
            thread_local std::unordered_map<std::string, std::string> digests;
            auto found = digests.find(text);
            if (found == digests.end())
            {
                // Clearing the map invalidates references handed out earlier, so a caller must
                // finish with one digest before it asks for the next.
                if (digests.size() >= 256)
                    digests.clear();
                found = digests.emplace(text, Hash::md5(text)).first;
            }
            return found->second;
        }

        // The input while reading from memory: every read of it fails.
        std::istream& noStream()
        {
            thread_local std::istringstream none(std::ios::in | std::ios::binary);
            // Set on each call, so a clear() made by an earlier reader does not last.
            none.setstate(std::ios::failbit);
            return none;
        }
    }

    void Serializer::serialize(std::ostream& out, Archive* record, std::string typeName)
    {
        mode = Writing;
        stream = &out;
        output = &out;
        input = nullptr;
        inputEnd = -1;
        out.seekp(0);

        const std::string& signatureHash = headerDigest(signature);
        // Written character by character without a length; readHeaderAndRecord takes the count
        // from its own digest.
        for (char c : signatureHash)
        {
            writeUChar(static_cast<unsigned char>(c), out);
            checkWritten(out);
        }

        swapBytes = false;
        writeBool(swapBytes, out);
        checkWritten(out);

        writeString(headerDigest(typeName), out);
        checkWritten(out);

        writeInt(formatVersion, out);
        checkWritten(out);

        record->serialize(this);
    }

    void Serializer::deserialize(std::istream& in, Archive* record, std::string typeName)
    {
        mode = Reading;
        stream = &in;
        input = &in;
        output = nullptr;
        cursor = nullptr;
        cursorEnd = nullptr;

        // The end offset bounds every count and length read later on.
        inputEnd = -1;
        // A stream already read to its end keeps eofbit, which would make good() false; the fail
        // and bad bits stay, so a broken stream still ends in readFailed.
        in.clear(in.rdstate() & ~std::ios::eofbit);
        if (in.good())
        {
            in.seekg(0, std::ios::end);
            const auto end = in.tellg();
            if (in.good() && end >= 0)
                inputEnd = static_cast<int64_t>(end);
            else
                in.clear();
        }
        in.seekg(0);

        readHeaderAndRecord(record, typeName);

        // A record cut short in its very last field.
        if (in.fail())
            throw std::invalid_argument(readFailed);
    }

    void Serializer::deserialize(std::string_view bytes, Archive* record, std::string typeName)
    {
        mode = Reading;
        input = &noStream();
        stream = input;
        output = nullptr;
        // A null data pointer leaves cursor null; checkInput then sees the failed stream and
        // throws readFailed.
        cursor = bytes.data();
        cursorEnd = bytes.data() + bytes.size();
        inputEnd = static_cast<int64_t>(bytes.size());
        try
        {
            readHeaderAndRecord(record, typeName);
        }
        catch (...)
        {
            // The bytes belong to the caller, so no pointer to them is kept after a throw or a
            // normal return.
            cursor = cursorEnd = nullptr;
            throw;
        }
        cursor = cursorEnd = nullptr;
    }

    void Serializer::deserializeAt(const char* begin, const char* end, Archive* record)
    {
        // swapBytes keeps its earlier value here, because no header is read; it must already match
        // the bytes.
        mode = Reading;
        input = &noStream();
        stream = input;
        output = nullptr;
        cursor = begin;
        cursorEnd = end;
        inputEnd = static_cast<int64_t>(end - begin);
        try
        {
            record->serialize(this);
        }
        catch (...)
        {
            cursor = cursorEnd = nullptr;
            throw;
        }
        cursor = cursorEnd = nullptr;
    }

    void Serializer::readHeaderAndRecord(Archive* record, const std::string& typeName)
    {
        std::istream& in = *input;
        const std::string& signatureHash = headerDigest(signature);
        std::string found;
        found.reserve(signatureHash.size());
        for (size_t i = 0; i < signatureHash.size(); ++i)
        {
            checkInput();
            unsigned char c = 0;
            readUChar(c, in);
            found.push_back(static_cast<char>(c));
        }
        if (found != signatureHash)
            throw std::invalid_argument(incompatibleFormat);

        checkInput();
        // Read before the first multi-byte field, since it tells whether those are stored
        // reversed.
        readBool(swapBytes, in);

        checkInput();
        std::string typeHash;
        readString(typeHash, in);
        if (!typeName.empty() && typeHash != headerDigest(typeName))
            throw std::invalid_argument(incompatibleType);

        checkInput();
        int32_t fileVersion = 0;
        readInt(fileVersion, in);
        // Equal and older versions pass: with formatVersion 7, a file of 8 throws and one of 6 is
        // read.
        if (fileVersion > formatVersion)
            throw std::invalid_argument(newerFormat);

        record->serialize(this);
    }

    void Serializer::checkInput()
    {
        if (!cursor && (!input || !input->good()))
            throw std::invalid_argument(readFailed);
    }

    void Serializer::readBytes(void* data, size_t size)
    {
        if (size == 0)
            return;
        if (cursor)
        {
            // Tested before the copy, so a refused read leaves the cursor where it was.
            if (static_cast<size_t>(cursorEnd - cursor) < size)
                throw std::invalid_argument(readFailed);
            std::memcpy(data, cursor, size);
            cursor += size;
            return;
        }
        checkInput();
        input->read(static_cast<char*>(data), static_cast<std::streamsize>(size));
        if (static_cast<size_t>(input->gcount()) != size)
            throw std::invalid_argument(readFailed);
    }

    const unsigned char* Serializer::takeBytes(size_t size)
    {
        if (!cursor || static_cast<size_t>(cursorEnd - cursor) < size)
            return nullptr;
        // Points into the caller's bytes at whatever offset was reached, so it may be unaligned
        // and lives only as long as they do.
        const auto* taken = reinterpret_cast<const unsigned char*>(cursor);
        cursor += size;
        return taken;
    }

    int64_t Serializer::bytesLeft()
    {
        if (cursor)
            return cursorEnd - cursor;
        if (!input)
            return -1;
        const auto pos = input->tellg();
        if (pos < 0)
            return -1;
        if (inputEnd < 0)
        {
            input->seekg(0, std::ios::end);
            const auto end = input->tellg();
            input->seekg(pos);
            if (end < 0 || !input->good())
            {
                input->clear();
                input->seekg(pos);
                return -1;
            }
            inputEnd = static_cast<int64_t>(end);
        }
        const int64_t left = inputEnd - static_cast<int64_t>(pos);
        return left < 0 ? 0 : left;
    }

    void Serializer::checkCount(int64_t count, size_t elementSize)
    {
        if (count < 0)
            throw std::invalid_argument(readFailed);
        const int64_t left = bytesLeft();
        // With no known end the count passes; readBytes still catches a stream that is too short.
        if (left < 0)
            return;
        // Dividing avoids an overflow of count * elementSize: with 10 bytes left and 4-byte
        // elements the limit is 2, so 3 throws.
        if (elementSize > 0 && count > left / static_cast<int64_t>(elementSize))
            throw std::invalid_argument(readFailed);
    }
}
