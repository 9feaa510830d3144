#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (defined by juce_events on every platform). The test programs
// are built without modal loops, so MessageManager::runDispatchLoopUntil is not there to call.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orukan::test
{

/** Runs the message loop on the calling (message) thread until done() holds, or until a generous
    deadline that only a hung test reaches. Returns done(). Timers and asynchronous updates fire
    here as they do in a host. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds (60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace orukan::test
