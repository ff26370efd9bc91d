#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help")) {
            std::printf("Usage: loxmere [/set<file>] [/Report] [/log] [document]\n");
            return 0;
        }
    return 0;
}
