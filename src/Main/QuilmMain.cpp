#include <cstdio>

// The program entry. Start-up, the main loop and shut-down are not part of this build yet.
int main()
{
    std::fputs("QUILM Game Engine: start-up is not part of this build yet.\n", stderr);
    return 1;
}
