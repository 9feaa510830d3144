#include "engine/Presets.h"
#include "tests/factory/Vst3Factory.h"
#include "tests/factory/Vst3Host.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orukan::test
{
namespace
{
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    using Calls = RecordingComponentHandler::Calls;
    using CallKind = RecordingComponentHandler::Kind;

    // The controls a factory program sets, by the title the host shows them with, and each one's value
    // in a program as a host would type it. The host's own bypass, which JUCE adds, is no control of a
    // program.
    struct ProgramControl
    {
        const char* title;
        float (*value) (const PresetDefinition&);
    };

    constexpr ProgramControl programControls[] = {
        {"Distance", [] (const PresetDefinition& p)
         { return p.distance; }},
        {"Atmosphere", [] (const PresetDefinition& p)
         { return p.atmosphere; }},
        {"Dust Storm", [] (const PresetDefinition& p)
         { return p.dust; }},
        {"Bass Lag", [] (const PresetDefinition& p)
         { return p.bassLag; }},
        {"Helmet", [] (const PresetDefinition& p)
         { return p.helmet; }},
        {"Dry/Wet", [] (const PresetDefinition& p)
         { return p.dryWet; }},
        {"Output", [] (const PresetDefinition& p)
         { return p.outputGain; }},
        {"Bypass", [] (const PresetDefinition& p)
         { return p.bypass ? 1.0f : 0.0f; }},
    };

    std::string toAscii (const TChar* text)
    {
        std::string result;
        for (; *text != 0; ++text)
            result += static_cast<char> (*text);
        return result;
    }

    // A plain value as a host would type it, in the format the plug-in reads whatever the locale.
    std::vector<TChar> typedValue (float value)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << std::setprecision (9) << value;
        const auto text = stream.str();
        std::vector<TChar> typed (text.begin(), text.end());
        typed.push_back (0);
        return typed;
    }

    long countRestarts (const Calls& calls, int32 withFlags = 0)
    {
        return std::count_if (calls.begin(), calls.end(), [&] (const auto& call)
                              { return call.kind == CallKind::restartComponent && (call.flags & withFlags) == withFlags; });
    }

    // The restart requests and the calls that came after the handler was unset, counted by kind and by
    // the thread they came from, for a failure message.
    std::string describe (const Calls& calls, std::thread::id testThread)
    {
        std::map<std::string, int> counts;
        for (const auto& call : calls)
            if (call.kind == CallKind::restartComponent || call.afterUnset)
                ++counts[(call.kind == CallKind::restartComponent ? "restartComponent (flags " + std::to_string (call.flags) + ")"
                                                                  : "an edit of parameter " + std::to_string (call.id)) +
                         (call.thread == testThread ? " from the host's thread" : " from another thread") + (call.afterUnset ? ", after the handler was unset" : "")];

        std::ostringstream text;
        for (const auto& [description, count] : counts)
            text << "\n  " << count << " x " << description;
        return text.str();
    }

    // An instance of the plug-in as a host holds one: the component and the controller it names,
    // initialised with the host's context, connected to each other, the controller reporting to the
    // host's handler. open() and the checks use the test's assertions.
    class HostedInstance
    {
    public:
        HostedInstance (IPluginFactory& factoryToUse, HostApplication& hostToUse)
            : factory (factoryToUse), host (hostToUse)
        {
        }

        ~HostedInstance() { close(); }

        HostedInstance (const HostedInstance&) = delete;
        HostedInstance& operator= (const HostedInstance&) = delete;

        // Creates and connects the instance and gives its controller the handler, which must outlive it.
        void open (RecordingComponentHandler& handlerToUse)
        {
            ASSERT_EQ (component, nullptr);

            TUID componentId{};
            bool found = false;
            for (int32 index = 0; index < factory.countClasses() && !found; ++index)
            {
                PClassInfo info{};
                found = factory.getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;
                std::memcpy (componentId, info.cid, sizeof (TUID));
            }
            ASSERT_TRUE (found);

            ASSERT_EQ (factory.createInstance (componentId, IComponent::iid, reinterpret_cast<void**> (&component)), kResultOk);
            ASSERT_EQ (component->initialize (&host), kResultOk);
            ASSERT_EQ (component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor)), kResultOk);

            // The controller is a class of its own, which the component names.
            TUID controllerId{};
            ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
            ASSERT_EQ (factory.createInstance (controllerId, IEditController::iid, reinterpret_cast<void**> (&controller)), kResultOk);
            ASSERT_EQ (controller->initialize (&host), kResultOk);

            ASSERT_EQ (component->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint)), kResultOk);
            ASSERT_EQ (controller->queryInterface (IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint)), kResultOk);
            ASSERT_EQ (componentPoint->connect (controllerPoint), kResultOk);
            ASSERT_EQ (controllerPoint->connect (componentPoint), kResultOk);

            handler = &handlerToUse;
            ASSERT_EQ (controller->setComponentHandler (handler), kResultOk);

            for (int32 index = 0; index < controller->getParameterCount(); ++index)
            {
                ParameterInfo info{};
                ASSERT_EQ (controller->getParameterInfo (index, info), kResultOk);
                if ((info.flags & ParameterInfo::kIsProgramChange) != 0)
                    programInfo = info;
            }
            ASSERT_NE (programInfo.flags & ParameterInfo::kIsProgramChange, 0);
            ASSERT_EQ (programInfo.stepCount + 1, static_cast<int32> (factoryPresets.size()));
        }

        // The orders in which hosts tear an instance down: the handler is taken away first, or the
        // component is disconnected and released first while the controller still reports to the handler.
        enum class Teardown
        {
            handlerFirst,
            componentFirst
        };

        void close (Teardown order = Teardown::handlerFirst)
        {
            if (order == Teardown::handlerFirst)
                unsetHandler();

            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            release (componentPoint);
            release (controllerPoint);

            if (component != nullptr)
                component->terminate();
            release (processor);
            release (component);

            unsetHandler();
            if (controller != nullptr)
                controller->terminate();
            release (controller);
        }

        ParamID programId() const { return programInfo.id; }

        // The program parameter's normalised value for a program.
        double programValue (int program) const { return program / static_cast<double> (programInfo.stepCount); }

        // Hands the processor a block of no samples, as a host does to flush parameter changes, and
        // passes what comes out on to the controller, as a host keeps the two in step. Returns what
        // came out.
        std::map<ParamID, ParamValue> flush (ParameterChanges* input = nullptr)
        {
            ParameterChanges output;
            ProcessData data;
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.inputParameterChanges = input;
            data.outputParameterChanges = &output;
            EXPECT_EQ (processor->process (data), kResultOk);

            const auto values = output.lastValues();
            for (const auto& [id, value] : values)
                controller->setParamNormalized (id, value);
            return values;
        }

        // Every control, as the controller shows it to the host, holds the program's value.
        void expectControlsOf (int program)
        {
            const auto& preset = factoryPresets[static_cast<size_t> (program)];
            size_t checked = 0;

            for (int32 index = 0; index < controller->getParameterCount(); ++index)
            {
                ParameterInfo info{};
                ASSERT_EQ (controller->getParameterInfo (index, info), kResultOk);
                if ((info.flags & (ParameterInfo::kIsProgramChange | ParameterInfo::kIsBypass)) != 0)
                    continue;

                const auto title = toAscii (info.title);
                const auto control = std::find_if (std::begin (programControls), std::end (programControls),
                                                   [&] (const auto& c)
                                                   { return title == c.title; });
                ASSERT_NE (control, std::end (programControls)) << "no program value for " << title;

                auto text = typedValue (control->value (preset));
                ParamValue expected = -1.0;
                ASSERT_EQ (controller->getParamValueByString (info.id, text.data(), expected), kResultOk) << title;
                EXPECT_NEAR (controller->getParamNormalized (info.id), expected, 1.0e-6) << title;
                ++checked;
            }

            EXPECT_EQ (checked, std::size (programControls));
        }

        IComponent* component = nullptr;
        IAudioProcessor* processor = nullptr;
        IEditController* controller = nullptr;

    private:
        template <typename Interface>
        static void release (Interface*& object)
        {
            if (object != nullptr)
                object->release();
            object = nullptr;
        }

        void unsetHandler()
        {
            if (controller == nullptr || handler == nullptr)
                return;

            EXPECT_EQ (controller->setComponentHandler (nullptr), kResultOk);
            handler->unset();
            handler = nullptr;
        }

        IPluginFactory& factory;
        HostApplication& host;
        RecordingComponentHandler* handler = nullptr;
        IConnectionPoint* componentPoint = nullptr;
        IConnectionPoint* controllerPoint = nullptr;
        ParameterInfo programInfo{};
    };

    class Vst3ProgramChange : public Vst3Factory
    {
    protected:
        HostApplication host;
        const std::thread::id testThread = std::this_thread::get_id();
    };

    // The host sets the program parameter to each program in turn: on the controller, and also through
    // processing first, as a host playing automation sends it to both sides (JUCE's client loads a
    // program from the controller's side only). Every control takes the program's values, and the
    // plug-in neither asks the host for a restart nor sends the program back.
    TEST_F (Vst3ProgramChange, HostPickedProgramsLoadWithoutARestartOrAnEcho)
    {
        RecordingComponentHandler handler;
        HostedInstance instance (*factory.pointer, host);
        ASSERT_NO_FATAL_FAILURE (instance.open (handler));

        // A restart request may reach the host later, from the plug-in's own message thread. Latency
        // changes are requests that certainly come that way: activating adds the latency, deactivating
        // takes it away. Once the last one has arrived, a request made before it has arrived too.
        ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
        ASSERT_EQ (instance.processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (instance.component->setActive (true), kResultOk);
        ASSERT_GT (instance.processor->getLatencySamples(), 0u);
        ASSERT_TRUE (handler.waitUntil ([] (const Calls& c)
                                        { return countRestarts (c, kLatencyChanged) >= 1; }));
        ASSERT_EQ (instance.processor->setProcessing (true), kResultOk);

        const auto programId = instance.programId();

        for (const bool throughProcessing : {false, true})
        {
            SCOPED_TRACE (throughProcessing ? "through processing, then on the controller" : "on the controller");

            for (const int program : {1, 2, 3, 4, 5, 6, 7, 0}) // each differs from the one before
            {
                SCOPED_TRACE ("program " + std::to_string (program));
                const auto value = instance.programValue (program);

                if (throughProcessing)
                {
                    ParameterChanges changes;
                    changes.add (programId, value);
                    instance.flush (&changes);
                }

                ASSERT_EQ (instance.controller->setParamNormalized (programId, value), kResultOk);
                EXPECT_EQ (instance.flush().count (programId), 0u) << "the program came back out of processing";
                EXPECT_DOUBLE_EQ (instance.controller->getParamNormalized (programId), value);
                instance.expectControlsOf (program);
            }
        }

        ASSERT_EQ (instance.processor->setProcessing (false), kResultOk);
        ASSERT_EQ (instance.component->setActive (false), kResultOk);
        ASSERT_TRUE (handler.waitUntil ([] (const Calls& c)
                                        { return countRestarts (c, kLatencyChanged) >= 2; }));
        instance.close();

        const auto calls = handler.calls();
        EXPECT_EQ (countRestarts (calls), 2) << describe (calls, testThread);

        for (const auto& call : calls)
        {
            if (call.kind == CallKind::restartComponent)
                EXPECT_EQ (call.flags, kLatencyChanged) << describe (calls, testThread);
            else
                EXPECT_NE (call.id, programId) << "the program came back as an edit";
        }
    }

    // What crashed a validator: the host sets the program parameter, then tears the instance down at
    // once. Repeated, so that the sanitizer build sees any use of an instance after its release, and in
    // both teardown orders: when the component goes first, its disconnection and release wait for the
    // plug-in's message thread, which first delivers any request still pending to the handler. Another
    // instance stays open meanwhile, as in a host's session; it keeps that thread running from one
    // cycle to the next.
    TEST_F (Vst3ProgramChange, TeardownRightAfterAHostProgramChange)
    {
        constexpr int cycles = 300;

        RecordingComponentHandler residentHandler;
        HostedInstance resident (*factory.pointer, host);
        ASSERT_NO_FATAL_FAILURE (resident.open (residentHandler));

        std::vector<std::unique_ptr<RecordingComponentHandler>> handlers; // kept to the end to catch late calls
        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            handlers.push_back (std::make_unique<RecordingComponentHandler>());
            HostedInstance instance (*factory.pointer, host);
            ASSERT_NO_FATAL_FAILURE (instance.open (*handlers.back()));
            ASSERT_EQ (instance.controller->setParamNormalized (instance.programId(), instance.programValue (1 + cycle % 7)), kResultOk);
            instance.close (cycle % 2 == 0 ? HostedInstance::Teardown::handlerFirst : HostedInstance::Teardown::componentFirst);
        }

        resident.close();

        Calls restartsAndLateCalls;
        for (const auto& handler : handlers)
            for (const auto& call : handler->calls())
                if (call.kind == CallKind::restartComponent || call.afterUnset)
                    restartsAndLateCalls.push_back (call);

        EXPECT_TRUE (restartsAndLateCalls.empty()) << restartsAndLateCalls.size() << " calls in " << cycles << " cycles:"
                                                   << describe (restartsAndLateCalls, testThread);
    }

} // namespace
} // namespace orukan::test
