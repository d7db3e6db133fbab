// The board simulator as a program of its own.
#include <cstdio>

int main() {
    std::fprintf(stderr, "boardsim: not built yet\n");
    return 1;
}
