#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <string>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace orukan::test
{

// Opens a VST3 bundle's library the way a host does: load it, call the platform's module entry,
// fetch the factory. Closing calls the module exit and unloads it.
class Vst3Module
{
public:
    explicit Vst3Module (const std::string& bundlePath)
    {
#if defined(_WIN32)
        const auto path = bundlePath + "/Contents/x86_64-win/Orukan.vst3";
        handle = LoadLibraryA (path.c_str());
        if (handle == nullptr)
            return;

        using InitFunction = bool (PLUGIN_API*) ();
        if (auto init = symbol<InitFunction> (handle, "InitDll"))
            entered = init();

        getFactory = symbol<GetFactoryProc> (handle, "GetPluginFactory");
#else
        const auto path = bundlePath + "/Contents/x86_64-linux/Orukan.so";
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using EntryFunction = bool (PLUGIN_API*) (void*);
        if (auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);

        getFactory = reinterpret_cast<GetFactoryProc> (dlsym (handle, "GetPluginFactory"));
#endif
    }

#if defined(_WIN32)
    // GetProcAddress hands out a generic function pointer; going through void (*)() tells the
    // compiler the conversion to the real signature is intended.
    template <typename Function>
    static Function symbol (HMODULE module, const char* name)
    {
        return reinterpret_cast<Function> (reinterpret_cast<void (*)()> (GetProcAddress (module, name)));
    }
#endif

    ~Vst3Module()
    {
        if (handle == nullptr)
            return;

#if defined(_WIN32)
        using ExitFunction = bool (PLUGIN_API*) ();
        if (auto exit = symbol<ExitFunction> (handle, "ExitDll"); exit != nullptr && entered)
            exit();
        FreeLibrary (handle);
#else
        using ExitFunction = bool (PLUGIN_API*) ();
        if (auto exit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit")); exit != nullptr && entered)
            exit();
        dlclose (handle);
#endif
    }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool isLoaded() const { return handle != nullptr; }
    bool hasEntered() const { return entered; }

    // A new reference to the factory, or null.
    Steinberg::IPluginFactory* factory() const { return getFactory != nullptr ? getFactory() : nullptr; }

private:
    using GetFactoryProc = Steinberg::IPluginFactory* (PLUGIN_API*) ();

#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    bool entered = false;
    GetFactoryProc getFactory = nullptr;
};

} // namespace orukan::test
