#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <random>
#include <vector>

namespace orukan::test
{
namespace
{

    // Host-side indices of some of the plug-in's own parameters, which come first, in layout order.
    constexpr int distanceIndex = 0;
    constexpr int bypassIndex = 7;

    juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
    {
        instance.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // What the host shows of every parameter: its own copy of the normalised values.
    std::vector<float> hostValues (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;

        for (const auto* parameter : instance.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    // Exactly equal, value by value, so that a difference of one float step shows in full.
    void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ (actual[i], expected[i]) << "parameter " << i << std::setprecision (9) << ": " << actual[i] << " against " << expected[i];
    }

    // A host may set a parameter to any normalised value, and many of them read as one plain value
    // inside the plug-in. After the host restores a state, its own view of every parameter is exactly
    // what it shows of a fresh instance that loaded the same state, whatever the host left there.
    TEST (HostState, RestoreReplacesStrayNormalisedValues)
    {
        struct Case
        {
            int index;
            float saved; // the normalised value set before saving; negative: the program's own
            float stray; // the normalised value the host leaves there before the restore
        };

        const Case cases[] = {
            { bypassIndex, 0.0f, 0.1f },
            { bypassIndex, 0.0f, 0.3f },
            { bypassIndex, -1.0f, 0.49f },
            { bypassIndex, 1.0f, 0.51f },
            { bypassIndex, 0.7f, 0.9f },
            // Set to 0.4, the distance saves as a plain value a fresh instance shows as 0.39999995;
            // at 0.4 itself the distance reads back as that same plain value.
            { distanceIndex, 0.4f, 0.4f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "parameter " << c.index << " saved " << c.saved << ", left at " << c.stray);

            // The instance that saves the state restores it, as a validator does it.
            auto restored = HostedPlugin::create();
            auto fresh = HostedPlugin::create();
            ASSERT_NE (restored, nullptr);
            ASSERT_NE (fresh, nullptr);

            restored->setCurrentProgram (3);
            if (c.saved >= 0.0f)
                restored->getParameters()[c.index]->setValue (c.saved);
            const auto saved = saveState (*restored);
            restoreState (*fresh, saved);

            restored->getParameters()[c.index]->setValue (c.stray);
            restoreState (*restored, saved);
            HostedPlugin::settle();

            expectSameValues (hostValues (*restored), hostValues (*fresh));
        }
    }

    // The round a plug-in validator makes, through the host: every parameter set to a random
    // normalised value, the state saved, every parameter set to another random value, the state
    // restored. The program parameter is left alone: a program loads over the other parameters.
    // The reference instance only ever loads states, so it holds no value a host left behind and
    // shows what a fresh instance shows.
    TEST (HostState, RandomRoundsRestoreEveryNormalisedValue)
    {
        auto instance = HostedPlugin::create();
        auto reference = HostedPlugin::create();
        ASSERT_NE (instance, nullptr);
        ASSERT_NE (reference, nullptr);

        const auto* program = HostedPlugin::findParameter (*instance, "Program");
        ASSERT_NE (program, nullptr);

        for (unsigned seed = 0; seed < 50; ++seed)
        {
            SCOPED_TRACE (seed);
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);

            const auto setAllAtRandom = [&]
            {
                for (auto* parameter : instance->getParameters())
                    if (parameter != program)
                        parameter->setValue (unit (random));
            };

            setAllAtRandom();
            const auto saved = saveState (*instance);
            setAllAtRandom();
            restoreState (*instance, saved);
            restoreState (*reference, saved);
            HostedPlugin::settle();

            const auto values = hostValues (*instance);
            expectSameValues (values, hostValues (*reference));
            EXPECT_TRUE (values[bypassIndex] == 0.0f || values[bypassIndex] == 1.0f) << values[bypassIndex];

            if (testing::Test::HasFailure())
                break;
        }
    }

} // namespace
} // namespace orukan::test
