/*
 * Pins the digests and the UUID text that the Core hash functions give. The MD5 and FNV-1a cases
 * compare against fixed constants, so a change in how bytes are hashed shows at once. The UUID
 * cases check the shape of generated ids character by character, try the recogniser on near
 * misses, and fork the process to see that a child does not reuse its parent's ids.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "Core/Hash.h"

TEST(Hash, Md5Digests)
{
    EXPECT_EQ(GX::Hash::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(GX::Hash::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GX::Hash::md5("Norva Engine"), "0013ae4c2a66f1aa187859dfd13c3e72");
    // Embedded zero bytes are hashed too.
    EXPECT_NE(GX::Hash::md5(std::string("a\0b", 3)), GX::Hash::md5("a"));
}

TEST(Hash, Fnv1a64)
{
    // No byte is mixed in for an empty string, so the result is the plain 64-bit FNV offset basis.
    EXPECT_EQ(GX::Hash::fnv1a(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(GX::Hash::fnv1a("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(GX::Hash::fnv1a("foobar"), 0x85944171f73967e8ull);
}

TEST(Uuid, FormatAndUniqueness)
{
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i)
    {
        std::string id = GX::generateUUID();
        // The size is asserted first because the fixed indexes below would run past a shorter
        // string.
        ASSERT_EQ(id.size(), 36u);
        for (int dash : {8, 13, 18, 23})
            ASSERT_EQ(id[dash], '-') << id;
        // Index 14 is the version digit, 4 for random ids. Index 19 carries the variant, whose top
        // two bits are 10, which leaves 8, 9, a or b.
        ASSERT_EQ(id[14], '4') << id;
        ASSERT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        for (size_t c = 0; c < id.size(); ++c)
        {
            if (c != 8 && c != 13 && c != 18 && c != 23)
            {
                ASSERT_NE(std::string("0123456789abcdef").find(id[c]), std::string::npos) << id;
            }
        }
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 10000u);
}

// The UUID form is told apart by its length, the places of its dashes and its digits, in either case.
TEST(Uuid, TextOfTheFormIsKnown)
{
    // The wrong texts are 35 and 37 characters long, have a dash at index 9 instead of 8, use the
    // digit g, or put braces inside the right length of 36.
    const std::pair<std::string, bool> cases[] = {
        {GX::generateUUID(), true},
        {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", true},
        {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f", false},
        {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f00", false},
        {"0f1e2d3c4-b5a-6978-8796-a5b4c3d2e1f0", false},
        {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1g0", false},
        {"{f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f}", false},
        {"", false},
    };
    for (const auto& [text, uuid] : cases)
        EXPECT_EQ(GX::isUUIDText(text), uuid) << text;
}

// IDs are drawn from a per-thread pool: a forked child must not repeat the IDs
// its parent makes next.
TEST(Uuid, ForkedChildDrawsItsOwnIds)
{
    GX::generateUUID();  // fill the pool
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const std::string id = GX::generateUUID();
        const ssize_t written = write(fds[1], id.data(), id.size());
        // _exit skips exit handlers and stream flushing, so the child does not run the test
        // program's own shutdown.
        _exit(written == ssize_t(id.size()) ? 0 : 1);
    }
    // With its own write end closed, the parent's read gets end of file instead of blocking if the
    // child dies without writing.
    close(fds[1]);
    const std::string mine = GX::generateUUID();
    std::string theirs(36, '\0');
    ASSERT_EQ(read(fds[0], theirs.data(), theirs.size()), 36);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(mine, theirs);
}
