// A host program on Linux owns its X connection's error handling. Without a handler of its own,
// the first harmless X error (for example a property request that only a window manager would
// answer, absent under a virtual display) makes Xlib end the whole process. DAWs install one;
// so does this test host, before anything opens a display.

#if defined(__linux__)

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
    int reportXError (Display*, XErrorEvent* event)
    {
        // A virtual display without a window manager answers many requests with errors; name the
        // first few so a real problem is not hidden entirely.
        static int reported = 0;
        if (reported++ < 3)
            std::fprintf (stderr, "X error ignored: request %d, error %d\n",
                          static_cast<int> (event->request_code), static_cast<int> (event->error_code));
        return 0;
    }

    const bool xErrorsHandled = []
    {
        XInitThreads();
        XSetErrorHandler (reportXError);
        return true;
    }();
} // namespace

#endif
