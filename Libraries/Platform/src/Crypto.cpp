#include "platform/Crypto.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace platform
{
    namespace
    {
        // OpenSSL set up once without reading the system's configuration files:
        // digests of names and random bytes need none of it, and the read costs
        // milliseconds of every start.
        bool initialised()
        {
            static const bool done = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
            return done;
        }
    }

    Md5Digest md5(const void* data, std::size_t size)
    {
        if (!initialised())
            throw std::runtime_error("MD5 provider failed");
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
        if (!initialised() || RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) != 1)
            throw std::runtime_error("random source failed (RAND_bytes)");
    }
}
