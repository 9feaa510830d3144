#pragma once

#include "tests/factory/Vst3Module.h"
#include "tests/support/BundlePath.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

namespace orukan::test
{

// Holds one reference to an interface and releases it.
template <typename Interface>
struct Released
{
    Interface* pointer = nullptr;
    ~Released()
    {
        if (pointer != nullptr)
            pointer->release();
    }
    Interface* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
};

// The built bundle's module, opened as a host opens it, and its factory.
class Vst3Factory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << "cannot open " << bundlePath();
        ASSERT_TRUE (module.hasEntered());
        factory.pointer = module.factory();
        ASSERT_TRUE (factory);
    }

    Vst3Module module{bundlePath()};
    Released<Steinberg::IPluginFactory> factory;
};

} // namespace orukan::test
