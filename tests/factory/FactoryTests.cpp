/*
 * Checks the plug-in's VST3 factory as a host reads it: the vendor record, the two classes with
 * their IDs and categories, that createInstance builds the component from its ID and refuses an
 * unknown one, and, on Windows only, the version resource of the built library. Each test reads
 * through the `factory` the Vst3Factory fixture holds.
 */
#include "tests/factory/Vst3Factory.h"
#include "tests/support/BundlePath.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orukan::test
{
namespace
{
using namespace Steinberg;

// Packs four characters into one word, first character in the top byte, so "ABCD" gives
// 0x41424344. The array reference accepts only a four-character literal, and the cast to uint8
// before widening keeps a character above 127 from sign-extending into the upper bytes.
constexpr uint32 fourCC (const char (&code)[5])
{
    return (uint32 (uint8 (code[0])) << 24) | (uint32 (uint8 (code[1])) << 16)
         | (uint32 (uint8 (code[2])) << 8) | uint32 (uint8 (code[3]));
}

TEST_F (Vst3Factory, FactoryInfo)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Orukan");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, int32 (PFactoryInfo::kUnicode));
}

TEST_F (Vst3Factory, ClassesCarryTheirIdsAndCategories)
{
    struct Expected
    {
        FUID cid;
        const char* category;
    };

    // The entries follow the factory's class order: index 0 is the audio module and index 1 its
    // controller.
    const Expected expected[] = {
        { FUID (0xABCDEF01, 0x9182FAEB, fourCC ("Orkn"), fourCC ("Orka")), "Audio Module Class" },
        { FUID (0xABCDEF01, 0x1234ABCD, fourCC ("Orkn"), fourCC ("Orka")), "Component Controller Class" },
    };

    Released<IPluginFactory2> factory2;
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2.pointer)), kResultOk);

    // Asserted before the loop, so the loop's fixed bound of 2 cannot index past `expected`.
    ASSERT_EQ (factory->countClasses(), 2);

    for (int32 index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (expected[index].category);

        PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (index, &info), kResultOk);
        EXPECT_EQ (FUID::fromTUID (info.cid), expected[index].cid);
        EXPECT_STREQ (info.category, expected[index].category);
        EXPECT_STREQ (info.name, "Orukan");
        EXPECT_EQ (info.cardinality, int32 (PClassInfo::kManyInstances));

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_EQ (FUID::fromTUID (info2.cid), expected[index].cid);
        EXPECT_STREQ (info2.category, expected[index].category);
        EXPECT_STREQ (info2.name, "Orukan");
        EXPECT_STREQ (info2.vendor, "Orukan");
        EXPECT_STREQ (info2.subCategories, "Fx");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_EQ (info2.classFlags, uint32 (0));
        // rfind from position 0 returns 0 only when the string starts with "VST 3", so this checks
        // a prefix whatever follows it.
        EXPECT_EQ (std::string (info2.sdkVersion).rfind ("VST 3", 0), 0u) << info2.sdkVersion;
    }
}

TEST_F (Vst3Factory, CreatesTheAudioComponent)
{
    const FUID componentId (0xABCDEF01, 0x9182FAEB, fourCC ("Orkn"), fourCC ("Orka"));
    Released<FUnknown> component;
    ASSERT_EQ (factory->createInstance (componentId, FUnknown::iid, reinterpret_cast<void**> (&component.pointer)), kResultOk);
    EXPECT_TRUE (component);

    // An ID no class carries must both fail and leave the out-pointer null.
    Released<FUnknown> nothing;
    const FUID unknownId (1, 2, 3, 4);
    EXPECT_NE (factory->createInstance (unknownId, FUnknown::iid, reinterpret_cast<void**> (&nothing.pointer)), kResultOk);
    EXPECT_FALSE (nothing);
}

} // namespace
} // namespace orukan::test

#if defined(_WIN32)
namespace orukan::test
{
namespace
{

// Reads one string value from the version resource's block at the path below. A failed lookup
// returns an empty string, so a missing key fails the comparison in the test instead of
// dereferencing null.
std::string versionString (const std::vector<char>& info, const char* key)
{
    void* value = nullptr;
    UINT length = 0;
    const auto path = std::string ("\\StringFileInfo\\040904B0\\") + key;
    if (! VerQueryValueA (info.data(), path.c_str(), &value, &length) || value == nullptr)
        return {};
    return std::string (static_cast<const char*> (value));
}

// What Windows and a host's plug-in manager show of the library.
TEST (WindowsLibrary, CarriesItsVersionResource)
{
    const auto library = bundlePath() + "\\Contents\\x86_64-win\\Orukan.vst3";
    DWORD unused = 0;
    const auto size = GetFileVersionInfoSizeA (library.c_str(), &unused);
    ASSERT_GT (size, 0u);

    // Sized from the first call, since GetFileVersionInfoA needs a buffer at least that large.
    std::vector<char> info (size);
    ASSERT_TRUE (GetFileVersionInfoA (library.c_str(), 0, size, info.data()));

    EXPECT_EQ (versionString (info, "CompanyName"), "Orukan");
    EXPECT_EQ (versionString (info, "ProductName"), "Orukan");
    EXPECT_EQ (versionString (info, "FileDescription"), "Orukan");
    EXPECT_EQ (versionString (info, "FileVersion"), "1.0.0");
    EXPECT_EQ (versionString (info, "ProductVersion"), "1.0.0");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path "\\" yields the fixed binary block instead of a string.
    ASSERT_TRUE (VerQueryValueA (info.data(), "\\", reinterpret_cast<void**> (&fixed), &length));
    // MAKELONG puts its second argument in the high word, so (0, 1) is 0x00010000.
    EXPECT_EQ (fixed->dwFileVersionMS, MAKELONG (0, 1)); // 1.0
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);              // .0.0
    EXPECT_EQ (fixed->dwProductVersionMS, MAKELONG (0, 1));
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
}

} // namespace
} // namespace orukan::test
#endif
