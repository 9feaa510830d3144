#include "engine/AnalysisStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace orukan
{
namespace
{

    std::vector<float> sequence (int count, float start = 0.0f)
    {
        std::vector<float> values (static_cast<size_t> (count));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = start + static_cast<float> (i);
        return values;
    }

    TEST (AnalysisStream, PushesDropWhatDoesNotFitAndPullsTakeAtMostTheirCount)
    {
        // With all but 691 slots taken, a push of 1000 stores 691 and drops the newest 309.
        constexpr int room = AnalysisStream::capacity - 1;
        constexpr int waiting = room - 691;

        AnalysisStream stream;
        const auto samples = sequence (room);

        stream.push (samples.data(), waiting);
        stream.push (samples.data(), 1000);

        std::vector<float> out (static_cast<size_t> (room + 1000));
        EXPECT_EQ (stream.pull (out.data(), 0), 0);
        EXPECT_EQ (stream.pull (out.data(), -4), 0);

        int total = 0;
        while (const int n = stream.pull (out.data() + total, 1024))
        {
            EXPECT_LE (n, 1024);
            total += n;
        }
        EXPECT_EQ (total, room);
        EXPECT_EQ (out[waiting - 1], static_cast<float> (waiting - 1));
        EXPECT_EQ (out[waiting], 0.0f);
        EXPECT_EQ (out[room - 1], 690.0f);

        // Once read, the room is there again; a pull takes what waits, never more.
        stream.push (samples.data(), room);
        EXPECT_EQ (stream.pull (out.data(), room + 1000), room);
        stream.push (samples.data(), 300);
        EXPECT_EQ (stream.pull (out.data(), 1024), 300);
    }

    TEST (AnalysisStream, ClearDropsOnlyWhatWasPushedBefore)
    {
        AnalysisStream stream;
        const auto old = sequence (100, -1000.0f);
        const auto fresh = sequence (50);
        std::vector<float> out (1024);

        // Cleared while part of the old samples was already read: the rest of them never arrive.
        stream.push (old.data(), 100);
        ASSERT_EQ (stream.pull (out.data(), 30), 30);
        stream.clear();
        stream.push (fresh.data(), 50);
        ASSERT_EQ (stream.pull (out.data(), 1024), 50);
        EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 50), fresh);

        // Clearing twice, or an empty stream, loses nothing pushed afterwards.
        stream.clear();
        stream.clear();
        stream.push (fresh.data(), 50);
        EXPECT_EQ (stream.pull (out.data(), 1024), 50);
        EXPECT_EQ (stream.pull (out.data(), 1024), 0);
    }

    // The editor pulls on its own thread while the audio thread pushes and a host thread empties the
    // stream between blocks: every delivery is complete, in order, and never more than asked for.
    // The writer goes on until the reader has taken many deliveries and often found the stream
    // empty, so the overlap is there however the threads are scheduled.
    TEST (AnalysisStream, ConcurrentReaderSeesOnlyWholeOrderedSamples)
    {
        constexpr long wantedSamples = 200000;
        constexpr long wantedEmpties = 200;
        constexpr int blockSize = 256;
        // Sequence numbers are exact in a float below 2^24.
        constexpr long maxPushed = 1L << 24;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);

        AnalysisStream stream;
        std::atomic<bool> done{false};
        std::atomic<int> failures{0};
        std::atomic<long> delivered{0};
        std::atomic<long> empties{0};
        std::atomic<long> pulls{0};

        std::thread reader ([&]
                            {
        std::vector<float> out (1024);
        float last = -1.0f;
        std::mt19937 random (3);
        while (! done.load())
        {
            const int maxCount = static_cast<int> (random() % 1025);
            const int n = stream.pull (out.data(), maxCount);
            if (n > maxCount || n < 0)
                ++failures;
            for (int i = 0; i < n; ++i)
            {
                // Samples carry their sequence number: a torn or stale slot breaks the order.
                if (! (out[static_cast<size_t> (i)] > last))
                    ++failures;
                last = out[static_cast<size_t> (i)];
            }
            delivered += n;
            if (n == 0 && maxCount > 0)
                ++empties;
            ++pulls;
        } });

        std::vector<float> block (blockSize);
        float next = 0.0f;
        long pushed = 0;
        for (int b = 0;; ++b)
        {
            if (delivered.load() >= wantedSamples && empties.load() >= wantedEmpties)
                break;
            if (pushed + blockSize > maxPushed || std::chrono::steady_clock::now() > deadline)
                break;

            for (auto& x : block)
                x = next++;
            const long pullsBefore = pulls.load();
            stream.push (block.data(), blockSize);
            pushed += blockSize;

            // The writer never runs more than a pull ahead of the reader, so a reader that the
            // scheduler starves slows the writer down instead of letting it use up the sequence.
            while (pulls.load() == pullsBefore && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();

            if (b % 97 == 0)
                stream.clear();

            // Now and then the writer pauses until the reader has found the stream empty, as an idle
            // audio thread would leave it.
            if (b % 500 == 499)
            {
                const long before = empties.load();
                while (empties.load() == before && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
            }
        }

        done.store (true);
        reader.join();

        EXPECT_EQ (failures.load(), 0);
        EXPECT_GE (delivered.load(), wantedSamples) << "the reader did not keep up before the deadline";
        EXPECT_GE (empties.load(), wantedEmpties) << "the reader never caught up before the deadline";
    }

} // namespace
} // namespace orukan
