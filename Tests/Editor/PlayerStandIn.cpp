// A stand-in for the Player in the Editor's play tests: writes its arguments,
// one per line, to the file named by NORVA_PLAYER_RECORD, then four lines to
// standard output (one empty, one with a byte that is not UTF-8) and one to
// standard error.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("NORVA_PLAYER_RECORD"))
        if (std::FILE* file = std::fopen(path, "wb"))
        {
            for (int i = 1; i < argc; ++i)
                std::fprintf(file, "%s\n", argv[i]);
            std::fclose(file);
        }
    std::printf("first line\n\nGr\xC3\xBC\xC3\x9F" "e\nbad \xFF byte\n");
    std::fflush(stdout);
    std::fprintf(stderr, "only on standard error\n");
    return 0;
}
