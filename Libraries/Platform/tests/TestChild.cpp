// Helper program for the process tests: prints its arguments one per line,
// or sleeps, or exits with a given code, or writes one line to each output stream.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--sleep") == 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--exit") == 0)
        return std::atoi(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "--both") == 0)
    {
        std::printf("%s\n", argv[2]);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", argv[3]);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--stdin") == 0)
    {
        int c = std::getchar();
        std::printf("%s\n", c == EOF ? "eof" : "data");
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return 0;
}
