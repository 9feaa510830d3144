// The Windows headers come before JUCE's, and psapi.h after windows.h, whose types it uses.
#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <psapi.h>
#endif

#include "tests/host/window/ScreenAccess.h"

#include <cstdlib>

#if JUCE_LINUX
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fstream>
#include <unistd.h>
#endif

namespace orukan::test::screen
{

#if JUCE_LINUX

namespace
{
    // A connection of the test's own: the X server answers it with what it shows, whichever
    // client drew it.
    Display* display()
    {
        // Opened on first use and kept for the life of the process, so every call below shares one
        // connection; it is null when no X server can be reached, and the functions that check for
        // that return an empty result.
        static Display* const connection = XOpenDisplay (nullptr);
        return connection;
    }

    Window toWindow (NativeWindow window)
    {
        // A NativeWindow carries the X window id in its pointer bits; visibleTopLevelWindows makes
        // the reverse conversion through uintptr_t the same way.
        return static_cast<Window> (reinterpret_cast<uintptr_t> (window));
    }

    // Takes one colour channel out of a pixel by its mask and scales it to 0–255. For a 16-bit red
    // mask 0xF800 the shift is 11 and the width is 5 bits, so a raw 31 becomes 255 and a raw 16
    // becomes 16 * 255 / 31 = 131; a mask 0xFF0000 gives the raw byte unchanged.
    int channel (unsigned long pixel, unsigned long mask)
    {
        // A zero mask has no set bit, and the shift search below would never end.
        if (mask == 0)
            return 0;

        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto bits = static_cast<int> (juce::countNumberOfBits (static_cast<uint32_t> (mask >> shift)));
        const auto value = static_cast<int> ((pixel & mask) >> shift);
        // Channels of 8 bits or more keep their top eight bits; narrower ones are stretched so
        // that their largest value reaches 255.
        return bits >= 8 ? value >> (bits - 8) : (value * 255) / ((1 << bits) - 1);
    }
} // namespace

juce::Image captureWindow (NativeWindow window, juce::Rectangle<int> area)
{
    auto* d = display();
    if (d == nullptr || area.isEmpty())
        return {};

    // XSync sends this connection's queued requests and waits until the server has handled them,
    // so the read sees the effect of any fake input sent earlier on it.
    XSync (d, False);
    // The area is in the window's own coordinates; a null result gives an empty image.
    XImage* xImage = XGetImage (d, toWindow (window), area.getX(), area.getY(), static_cast<unsigned int> (area.getWidth()),
                                static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap);
    if (xImage == nullptr)
        return {};

    // An RGB software image has no alpha channel, and its pixels live in memory that the loop
    // below writes.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    {
        // The bitmap data is scoped so that its writes are complete before the image is returned.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // XGetPixel decodes each pixel whatever the depth or byte order of the server's
                // image.
                const auto pixel = XGetPixel (xImage, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour (static_cast<juce::uint8> (channel (pixel, xImage->red_mask)),
                                                     static_cast<juce::uint8> (channel (pixel, xImage->green_mask)),
                                                     static_cast<juce::uint8> (channel (pixel, xImage->blue_mask))));
            }
    }

    // The XImage belongs to the caller and is freed here, after the last pixel has been read.
    XDestroyImage (xImage);
    return image;
}

namespace
{
    // Lists the direct children of the root window, from the bottom of the stacking order to the
    // top; these belong to every client of the server, not only to this process.
    std::vector<Window> rootChildren()
    {
        std::vector<Window> result;
        auto* d = display();
        if (d == nullptr)
            return result;

        XSync (d, False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // XQueryTree returns zero on failure, and the children list is null when there are none.
        if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            result.assign (children, children + count);
            // The list is allocated by Xlib and must be freed with XFree.
            XFree (children);
        }
        return result;
    }
} // namespace

std::vector<NativeWindow> visibleTopLevelWindows()
{
    std::vector<NativeWindow> result;
    for (auto window : rootChildren())
    {
        XWindowAttributes attributes{};
        // IsViewable means the window is mapped and so is each of its ancestors.
        if (XGetWindowAttributes (display(), window, &attributes) != 0 && attributes.map_state == IsViewable)
            result.push_back (reinterpret_cast<NativeWindow> (static_cast<uintptr_t> (window)));
    }
    return result;
}

int countTopLevelWindows()
{
    // Unlike visibleTopLevelWindows, this counts unmapped children of the root as well.
    return static_cast<int> (rootChildren().size());
}

std::vector<juce::Rectangle<int>> descendantWindowSizes (NativeWindow window)
{
    std::vector<juce::Rectangle<int>> sizes;
    auto* d = display();
    if (d == nullptr)
        return sizes;

    XSync (d, False);
    // Walks the whole subtree depth first through an explicit stack; the starting window's own
    // size is not included, and each rectangle keeps only a width and height at origin 0, 0.
    std::vector<Window> pending{toWindow (window)};
    while (!pending.empty())
    {
        const auto parentWindow = pending.back();
        pending.pop_back();

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, parentWindow, &root, &parent, &children, &count) == 0 || children == nullptr)
            continue;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes (d, children[i], &attributes) != 0)
                sizes.emplace_back (attributes.width, attributes.height);
            // A child whose attributes could not be read is still searched for children of its
            // own.
            pending.push_back (children[i]);
        }
        XFree (children);
    }
    return sizes;
}

juce::Rectangle<int> screenBounds (NativeWindow window)
{
    auto* d = display();
    XWindowAttributes attributes{};
    if (d == nullptr || XGetWindowAttributes (d, toWindow (window), &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's origin is translated
    // into root coordinates instead.
    XTranslateCoordinates (d, toWindow (window), DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

void moveMouse (juce::Point<int> screenPosition)
{
    // Screen -1 means the screen the pointer is on; CurrentTime sends the event without delay.
    XTestFakeMotionEvent (display(), -1, screenPosition.x, screenPosition.y, CurrentTime);
    // XFlush sends the request without waiting for it, so the server handles the motion
    // asynchronously.
    XFlush (display());
}

void pressMouse()
{
    // Button 1 is the left button.
    XTestFakeButtonEvent (display(), 1, True, CurrentTime);
    XFlush (display());
}

void releaseMouse()
{
    XTestFakeButtonEvent (display(), 1, False, CurrentTime);
    XFlush (display());
}

int64_t residentBytes()
{
    // The second field of statm is the resident size in pages; if the file cannot be read, both
    // fields stay zero and the result is 0.
    std::ifstream statm ("/proc/self/statm");
    int64_t totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<int64_t> (sysconf (_SC_PAGESIZE));
}

#elif JUCE_WINDOWS

namespace
{
    HWND toWindow (NativeWindow window)
    {
        return static_cast<HWND> (window);
    }

    // EnumWindows visits every top-level window of the desktop; only those owned by this process
    // are kept, and hidden ones are kept too unless visibleOnly is set.
    std::vector<HWND> processTopLevelWindows (bool visibleOnly)
    {
        struct Search
        {
            std::vector<HWND> found;
            bool visibleOnly;
        } search{{}, visibleOnly};

        EnumWindows (
            [] (HWND window, LPARAM parameter) -> BOOL
            {
                // The lambda captures nothing, so it converts to the callback's function pointer,
                // and the search state travels through the LPARAM instead.
                auto& s = *reinterpret_cast<Search*> (parameter);
                DWORD process = 0;
                GetWindowThreadProcessId (window, &process);
                if (process == GetCurrentProcessId() && (!s.visibleOnly || IsWindowVisible (window)))
                    s.found.push_back (window);
                // TRUE asks EnumWindows to go on to the next window.
                return TRUE;
            },
            reinterpret_cast<LPARAM> (&search));
        return search.found;
    }

    void sendMouse (DWORD flags, juce::Point<int> position)
    {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        if ((flags & MOUSEEVENTF_ABSOLUTE) != 0)
        {
            // At least 2 keeps the divisor width - 1 above zero, even when the metric query
            // returns 0.
            const auto width = std::max (2, GetSystemMetrics (SM_CXSCREEN));
            const auto height = std::max (2, GetSystemMetrics (SM_CYSCREEN));
            // Absolute input is normalised to 0–65535 across the primary screen, rounded to the
            // nearest step. On a 1920-wide screen, x = 960 gives (960 * 65535 + 959) / 1919 =
            // 32785, and x = 1919 gives 65535.
            input.mi.dx = static_cast<LONG> ((position.x * 65535 + (width - 1) / 2) / (width - 1));
            input.mi.dy = static_cast<LONG> ((position.y * 65535 + (height - 1) / 2) / (height - 1));
        }
        SendInput (1, &input, sizeof (INPUT));
    }
} // namespace

juce::Image captureWindow (NativeWindow window, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    // JUCE on Windows defers a window's own repaints to the display's vertical blanks, which
    // Wine's virtual display never reports: there a window shows new content only when the
    // window system exposes it. Expose the window, as moving another window over it would, so
    // that it paints what it holds now; on Windows this costs one extra paint.
    RedrawWindow (toWindow (window), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    // This DC covers the client area, so the requested area is in client coordinates.
    HDC source = GetDC (toWindow (window));
    HDC memory = CreateCompatibleDC (source);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = area.getWidth();
    // A negative height makes the DIB top-down, so row 0 is the top row, as the indexing below
    // assumes.
    info.bmiHeader.biHeight = -area.getHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memory, bitmap);
    // CAPTUREBLT also copies layered windows that lie over the area; GdiFlush makes sure the copy
    // has finished before the bits are read directly.
    BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), source, area.getX(), area.getY(), SRCCOPY | CAPTUREBLT);
    GdiFlush();

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto* source32 = static_cast<const uint32_t*> (bits);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.setPixelColour (x, y, juce::Colour (0xff000000u | source32[y * area.getWidth() + x]));
    }

    // The DC's original bitmap is put back before the DIB section is deleted.
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (toWindow (window), source);
    return image;
}

std::vector<NativeWindow> visibleTopLevelWindows()
{
    std::vector<NativeWindow> result;
    for (auto* window : processTopLevelWindows (true))
        result.push_back (window);
    return result;
}

int countTopLevelWindows()
{
    // Counts this process's top-level windows, hidden ones included.
    return static_cast<int> (processTopLevelWindows (false).size());
}

std::vector<juce::Rectangle<int>> descendantWindowSizes (NativeWindow window)
{
    std::vector<juce::Rectangle<int>> sizes;
    EnumChildWindows (
        toWindow (window),
        [] (HWND child, LPARAM parameter) -> BOOL
        {
            RECT client{};
            GetClientRect (child, &client);
            // EnumChildWindows reaches every descendant, not only direct children; each entry is
            // its client size.
            reinterpret_cast<std::vector<juce::Rectangle<int>>*> (parameter)->emplace_back (client.right - client.left,
                                                                                            client.bottom - client.top);
            return TRUE;
        },
        reinterpret_cast<LPARAM> (&sizes));
    return sizes;
}

juce::Rectangle<int> screenBounds (NativeWindow window)
{
    RECT client{};
    // A client rectangle always starts at 0, 0, so its screen position comes from ClientToScreen;
    // the frame and title bar are left out.
    GetClientRect (toWindow (window), &client);
    POINT origin{0, 0};
    ClientToScreen (toWindow (window), &origin);
    return {origin.x, origin.y, client.right - client.left, client.bottom - client.top};
}

void moveMouse (juce::Point<int> screenPosition)
{
    sendMouse (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screenPosition);
}

void pressMouse()
{
    sendMouse (MOUSEEVENTF_LEFTDOWN, {});
}

void releaseMouse()
{
    sendMouse (MOUSEEVENTF_LEFTUP, {});
}

int64_t residentBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof (counters);
    // The working set serves as the resident size, and a failed query reports 0.
    if (K32GetProcessMemoryInfo (GetCurrentProcess(), &counters, sizeof (counters)) == 0)
        return 0;
    return static_cast<int64_t> (counters.WorkingSetSize);
}

#endif

// Polls the condition, running the JUCE message loop for 10 ms between polls so that asynchronous
// updates and repaints can happen. After the deadline, the condition is checked once more, so a
// condition with side effects can run many times.
bool waitFor (const std::function<bool()>& condition, int deadlineMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (deadlineMilliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// Images of different sizes count as entirely different: the result is the larger pixel count, so
// any threshold test fails.
int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getBounds() != b.getBounds())
        return std::max (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());

    int count = 0;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y);
            const auto cb = pb.getPixelColour (x, y);
            // A pixel counts when any one of its channels differs by more than the tolerance; for
            // example, with tolerance 2, pixels (100,100,100) and (102,99,103) differ because blue
            // is off by 3. Alpha is ignored.
            if (std::abs (ca.getRed() - cb.getRed()) > tolerance || std::abs (ca.getGreen() - cb.getGreen()) > tolerance || std::abs (ca.getBlue() - cb.getBlue()) > tolerance)
                ++count;
        }
    return count;
}

// Averages the per-pixel mean of R, G and B on a 0–255 scale, so a pixel (30,60,90) adds 60; a
// null image gives 0.
double meanBrightness (const juce::Image& image)
{
    if (image.isNull())
        return 0.0;

    double sum = 0.0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            sum += (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
        }
    return sum / (image.getWidth() * image.getHeight());
}

} // namespace orukan::test::screen
