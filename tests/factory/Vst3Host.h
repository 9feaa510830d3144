#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace orukan::test
{

// The host's side of one interface. The test owns these objects and keeps them alive beyond the
// plug-in instance, so the reference count only answers the plug-in's calls and never deletes.
template <typename Interface>
class HostObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wantedId, void** object) override
    {
        const auto wanted = Steinberg::FUID::fromTUID (wantedId);
        if (wanted == Steinberg::FUnknown::iid || wanted == Interface::iid)
        {
            addRef();
            *object = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    std::atomic<Steinberg::uint32> references{1};
};

// The context a host hands to initialize(): a name, and no objects to create.
class HostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        const char text[] = "Orukan test host";
        for (size_t i = 0; i < sizeof (text); ++i)
            name[i] = static_cast<Steinberg::Vst::TChar> (text[i]);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNotImplemented;
    }
};

// A component handler that records every call the controller makes on it, with the thread it came
// from. The calls may come from any thread, the plug-in's own message thread included.
class RecordingComponentHandler : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
    enum class Kind
    {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent
    };

    struct Call
    {
        Kind kind;
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;
        Steinberg::int32 flags = 0;
        std::thread::id thread{};
        bool afterUnset = false; // arrived after the host had taken this handler away
    };

    using Calls = std::vector<Call>;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override { return record ({Kind::beginEdit, id}); }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override { return record ({Kind::performEdit, id, value}); }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override { return record ({Kind::endEdit, id}); }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override { return record ({Kind::restartComponent, 0, 0.0, flags}); }

    // The host has set the controller's handler to null: every call from now on comes too late.
    void unset()
    {
        std::lock_guard<std::mutex> lock (mutex);
        isUnset = true;
    }

    Calls calls() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return recorded;
    }

    // Waits until the calls recorded so far satisfy the condition, for at most a minute, so a busy
    // machine only makes it slower. Returns whether they do.
    template <typename Condition>
    bool waitUntil (Condition condition) const
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (60), [&]
                                 { return condition (recorded); });
    }

private:
    Steinberg::tresult record (Call call)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            call.thread = std::this_thread::get_id();
            call.afterUnset = isUnset;
            recorded.push_back (call);
        }

        changed.notify_all();
        return Steinberg::kResultOk;
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Calls recorded;
    bool isUnset = false;
};

// One block's parameter changes, as a host passes them into process() and reads them back out.
class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32> (queues.size()); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t> (index)].get() : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (index = 0; index < getParameterCount(); ++index)
            if (queues[static_cast<size_t> (index)]->getParameterId() == id)
                return queues[static_cast<size_t> (index)].get();

        queues.push_back (std::make_unique<Queue> (id));
        return queues.back().get();
    }

    // Adds one point at the start of the block.
    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value)
    {
        Steinberg::int32 index = 0;
        addParameterData (id, index)->addPoint (0, value, index);
    }

    // Every parameter's last value in the block.
    std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue> lastValues() const
    {
        std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue> values;
        for (const auto& queue : queues)
            if (!queue->points.empty())
                values[queue->id] = queue->points.back().second;
        return values;
    }

private:
    struct Queue : HostObject<Steinberg::Vst::IParamValueQueue>
    {
        explicit Queue (Steinberg::Vst::ParamID idToUse) : id (idToUse) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32> (points.size()); }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
        {
            if (index < 0 || index >= getPointCount())
                return Steinberg::kInvalidArgument;

            std::tie (offset, value) = points[static_cast<size_t> (index)];
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
        {
            index = getPointCount();
            points.emplace_back (offset, value);
            return Steinberg::kResultOk;
        }

        const Steinberg::Vst::ParamID id;
        std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
    };

    std::vector<std::unique_ptr<Queue>> queues;
};

} // namespace orukan::test
