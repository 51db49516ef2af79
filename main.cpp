#include <cstdio>

int main() {
    std::printf("lanternquest: engine under construction\n");
    return 0;
}
