#pragma once

#include <string>

namespace orukan::test
{

// The built Orukan.vst3 bundle. The build records it as a path of the build machine; a Windows
// test program running under Wine sees that machine's root as drive Z.
inline std::string bundlePath()
{
    std::string path = ORUKAN_VST3_BUNDLE;
#if defined(_WIN32)
    if (! path.empty() && path.front() == '/')
    {
        for (auto& c : path)
            if (c == '/')
                c = '\\';
        path = "Z:" + path;
    }
#endif
    return path;
}

} // namespace orukan::test
