#include <gtest/gtest.h>

#include <cstdio>

// For test programs that need no JUCE at all.
int main (int argc, char** argv)
{
    // Unbuffered, so a crash still shows how far the program got, and an empty output means the
    // program never started.
    std::setvbuf (stdout, nullptr, _IONBF, 0);

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
