#include "platform/Crypto.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace platform
{
    Md5Digest md5(const void* data, std::size_t size)
    {
        // The provider's algorithm looked up once: a lookup on every digest costs more than a short digest.
        static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
        const EVP_MD* algorithm = fetched ? fetched : EVP_md5();
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (!ctx || EVP_DigestInit_ex(ctx.get(), algorithm, nullptr) != 1)
            throw std::runtime_error("MD5 provider failed");
        if (size > 0 && EVP_DigestUpdate(ctx.get(), data, size) != 1)
            throw std::runtime_error("MD5 provider failed");
        Md5Digest digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
            throw std::runtime_error("MD5 provider failed");
        return digest;
    }

    void randomBytes(void* out, std::size_t size)
    {
        if (RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) != 1)
            throw std::runtime_error("random source failed (RAND_bytes)");
    }
}
