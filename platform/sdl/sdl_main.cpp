// Placeholder window program until the SDL2 backend lands.
#include <cstdio>
int main() { std::puts("pela: the window backend is not built yet"); return 1; }
