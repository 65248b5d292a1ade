// window.cpp -- the window over USER and GDI: a DIB section the size of the client area, the
// picture scaled into it, full screen, DPI, and key messages as PC key words. Its messages are
// handled on a fiber of their own, so that the program's frames go on from a timer while Windows
// runs a loop of its own (the window dragged or sized, its menu open).
#include "platform/windows/window.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/common/pc_keys.h"
#include "platform/common/scale.h"
#include "platform/common/vga_palette.h"
#include "platform/windows/console.h"
#include "platform/windows/events.h"
#include "platform/windows/keys.h"

namespace {

const wchar_t class_name[] = L"ZorvaneNetIntro";
constexpr DWORD windowed_style = WS_OVERLAPPEDWINDOW;

HWND window;
HDC window_dc;       // the class's own DC (CS_OWNDC), kept for the window's life
HDC memory_dc;       // holds the DIB section
HBITMAP dib;
HGDIOBJ dib_replaced;  // what memory_dc held before the DIB section
uint8_t* dib_pixels;   // top-down, 4 bytes a pixel, 0x00RRGGBB
int dib_width;
int dib_height;
PictureRect place;     // the picture within the client area
PictureScale scale;
uint32_t colours[256];
const FrameBuffer* last_frame;  // drawn again at once when the window changes size
KeyJoin join;
const WindowsEvents* events;  // while open
bool full_screen;
WINDOWPLACEMENT windowed_placement = {sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};

// The program runs on its fiber, the window's messages on theirs: window_poll passes to the
// messages' fiber, which passes back once it has handled those waiting. In Windows' own loop the
// frame timer passes to the program for a frame, which passes back at its next poll.
void* program_fiber;
void* message_fiber;  // nullptr where none could be made: the frames stop in Windows' loop
bool in_modal_loop;
constexpr UINT_PTR frame_timer = 1;
constexpr UINT frame_timer_ms = 10;  // the shortest Windows gives; the frame's pace waits the rest

// Full screen, the pointer hides once it has been still for this long.
constexpr UINT_PTR pointer_timer = 2;
constexpr UINT pointer_still_ms = 1500;
bool pointer_hidden;
LPARAM pointer_at = -1;  // where WM_MOUSEMOVE last had it, in client coordinates

// A function of a DLL that older Windows lack, or nullptr.
template <typename Function>
Function dll_function(const wchar_t* dll, const char* name) {
    HMODULE module = GetModuleHandleW(dll);
    const FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
    Function function = nullptr;
    static_assert(sizeof function == sizeof found);
    std::memcpy(&function, &found, sizeof function);
    return function;
}

UINT window_dpi() {
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto get_dpi = dll_function<GetDpiForWindow>(L"user32.dll", "GetDpiForWindow");
    return get_dpi != nullptr ? get_dpi(window) : 96;
}

// The outer size of a window whose client area is width x height, at the window's DPI.
SIZE outer_size(int width, int height) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = dll_function<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    RECT r{0, 0, width, height};
    if (adjust_for_dpi != nullptr) {
        adjust_for_dpi(&r, windowed_style, FALSE, 0, window_dpi());
    } else {
        AdjustWindowRectEx(&r, windowed_style, FALSE, 0);
    }
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void draw_picture() {
    if (last_frame != nullptr && dib_pixels != nullptr && place.w > 0 && place.h > 0) {
        GdiFlush();  // GDI is done reading the DIB section before it is written
        scale_picture(scale, colours, *last_frame,
                      dib_pixels + (static_cast<size_t>(place.y) * static_cast<size_t>(dib_width) +
                                    static_cast<size_t>(place.x)) * 4,
                      dib_width * 4);
    }
}

// A DIB section for a client area of width x height, black but for the picture of the last
// frame; false if GDI has no memory for it (the old one stays).
bool size_dib(int width, int height) {
    if (width <= 0 || height <= 0 || (width == dib_width && height == dib_height)) {
        return true;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (made == nullptr) {
        return false;
    }
    const HGDIOBJ previous = SelectObject(memory_dc, made);
    if (dib != nullptr) {
        DeleteObject(dib);
    } else {
        dib_replaced = previous;
    }
    dib = made;
    dib_pixels = static_cast<uint8_t*>(pixels);
    std::memset(dib_pixels, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    dib_width = width;
    dib_height = height;
    place = picture_layout(width, height).picture;
    scale_plan(scale, place.w, place.h);
    draw_picture();
    return true;
}

// Full screen, the window covers its monitor: again after a change of resolution or of DPI, or
// on the monitor left when its own was unplugged (Windows has moved the window there).
bool cover_monitor(UINT flags) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return false;
    }
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOOWNERZORDER | flags);
    return true;
}

void show_pointer(bool show) {
    if (pointer_hidden == !show) {
        return;
    }
    pointer_hidden = !show;
    POINT at;
    RECT client;
    // The pointer changes at once where it is over the window; elsewhere at its next WM_SETCURSOR.
    if (GetCursorPos(&at) && ScreenToClient(window, &at) && GetClientRect(window, &client) && PtInRect(&client, at)) {
        SetCursor(show ? LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)) : nullptr);
    }
}

void toggle_full_screen() {
    if (!full_screen) {
        if (!GetWindowPlacement(window, &windowed_placement)) {
            return;
        }
        full_screen = true;
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        if (!cover_monitor(SWP_FRAMECHANGED)) {
            full_screen = false;
            SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(windowed_style | WS_VISIBLE));
            return;
        }
        show_pointer(false);
    } else {
        full_screen = false;
        KillTimer(window, pointer_timer);
        show_pointer(true);
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(windowed_style | WS_VISIBLE));
        SetWindowPlacement(window, &windowed_placement);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
}

uint16_t held_modifiers() {
    uint16_t m = 0;
    m |= (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? pc_shift : 0;
    m |= (GetKeyState(VK_CONTROL) & 0x8000) != 0 ? pc_ctrl : 0;
    m |= (GetKeyState(VK_MENU) & 0x8000) != 0 ? pc_alt : 0;
    m |= (GetKeyState(VK_CAPITAL) & 1) != 0 ? pc_caps_lock : 0;
    m |= (GetKeyState(VK_NUMLOCK) & 1) != 0 ? pc_num_lock : 0;
    return m;
}

void give(int word) {
    if (word != no_key) {
        events->key(static_cast<uint16_t>(word));
    }
}

// A key went down; false to leave it to Windows (Alt+F4 closes the window).
bool key_down(WPARAM key, LPARAM info) {
    const auto make = static_cast<uint8_t>((info >> 16) & 0xFF);
    const bool extended = ((info >> 24) & 1) != 0;
    const bool repeated = ((info >> 30) & 1) != 0;
    const uint16_t modifiers = held_modifiers();
    const bool alt = (modifiers & pc_alt) != 0;
    if (key == VK_F11 || (alt && key == VK_RETURN)) {
        join.key_taken();  // the window's own control, not a key for the program
        if (!repeated) {
            toggle_full_screen();
        }
        return true;
    }
    if (alt && key == VK_F4) {
        join.key_taken();
        return false;
    }
    // Ctrl+Break, and Ctrl+C for the many keyboards without a Break key.
    if (window_break_key(static_cast<unsigned>(key), modifiers)) {
        join.key_taken();
        events->keyboard_break();
        return true;
    }
    int flushed = no_key;
    const int word = join.key_down(make, extended, modifiers, flushed);
    give(flushed);
    give(word);
    return true;
}

// Windows' own loop began (WM_ENTERSIZEMOVE, WM_ENTERMENULOOP) or ended: the frame timer with it.
void modal_loop(HWND hwnd, bool entered) {
    if (message_fiber == nullptr) {
        return;
    }
    in_modal_loop = entered;
    if (entered) {
        SetTimer(hwnd, frame_timer, frame_timer_ms, nullptr);
    } else {
        KillTimer(hwnd, frame_timer);
    }
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        events->closed();
        return 0;
    case WM_SIZE:
        if (wparam != SIZE_MINIMIZED) {
            size_dib(LOWORD(lparam), HIWORD(lparam));
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the DIB section covers the whole client area, bars and all
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        const RECT& r = paint.rcPaint;
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory_dc, r.left, r.top, SRCCOPY);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_GETMINMAXINFO:
        if (!full_screen) {
            const SIZE least = outer_size(320, 240);
            reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = POINT{least.cx, least.cy};
        }
        return 0;
    case WM_DPICHANGED:
        if (!full_screen) {
            const RECT* r = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            cover_monitor(SWP_NOACTIVATE);
        }
        return 0;
    case WM_DISPLAYCHANGE:
        if (full_screen) {
            cover_monitor(SWP_NOACTIVATE);
        }
        return 0;
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
        modal_loop(hwnd, true);
        break;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
        modal_loop(hwnd, false);
        if (message_fiber == nullptr) {
            events->held();  // the frames stood still in the loop: they go on from there
        }
        break;
    case WM_TIMER:
        if (wparam == frame_timer && in_modal_loop) {
            SwitchToFiber(program_fiber);  // a frame, back at the program's next poll
        } else if (wparam == pointer_timer) {
            KillTimer(hwnd, pointer_timer);
            show_pointer(!full_screen);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (full_screen && lparam != pointer_at) {
            show_pointer(true);
            SetTimer(hwnd, pointer_timer, pointer_still_ms, nullptr);
        }
        pointer_at = lparam;
        break;
    case WM_SETCURSOR:
        if (pointer_hidden && LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (key_down(wparam, lparam)) {
            return 0;
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return 0;  // Alt or F10 let go does not open the window's menu
    case WM_CHAR:
    case WM_SYSCHAR: {
        // The character Ctrl+C types (a layout may give it to a key of another virtual key) is
        // the break too.
        const int word = join.character(console_cp437_of(static_cast<wchar_t>(wparam)));
        if (word != no_key && (word & 0xFF) == 0x03) {
            events->keyboard_break();
        } else {
            give(word);
        }
        return 0;
    }
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        give(join.flush());
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void say(char* why, size_t why_size, const char* what) {
    std::snprintf(why, why_size, "%s failed (error %lu)", what, GetLastError());
}

// The messages' fiber: the messages waiting, then back to the program.
void WINAPI handle_messages(void*) {
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        SwitchToFiber(program_fiber);
    }
}

void start_fibers() {
    if (program_fiber == nullptr) {
        program_fiber = ConvertThreadToFiber(nullptr);  // once: it stays a fiber after the window
    }
    if (program_fiber != nullptr && message_fiber == nullptr) {
        message_fiber = CreateFiber(256 * 1024, handle_messages, nullptr);
    }
}

// Before the window goes: out of Windows' loop, whose messages' fiber cannot be left in it.
void leave_modal_loop() {
    for (int tries = 0; in_modal_loop && tries < 100; ++tries) {
        SendMessageW(window, WM_CANCELMODE, 0, 0);
        SwitchToFiber(message_fiber);
    }
}

}  // namespace

void window_dpi_awareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const auto set_context = dll_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then its first version; the manifest may have
    // set one already, which Windows then keeps.
    if (set_context != nullptr &&
        (set_context(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4))) ||
         set_context(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-3))) || GetLastError() == ERROR_ACCESS_DENIED)) {
        return;
    }
    // Windows 8.1: per-monitor, in shcore.dll; before it, the system's one DPI.
    const HMODULE shcore = LoadLibraryW(L"shcore.dll");
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto set_awareness = shcore != nullptr ? dll_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness") : nullptr;
    if (set_awareness == nullptr || FAILED(set_awareness(2))) {
        SetProcessDPIAware();
    }
}

bool window_open(const WindowsEvents& given, char* why, size_t why_size) {
    events = &given;
    for (int i = 0; i < 256; ++i) {
        colours[i] = palette_rgb(vga_default_palette, static_cast<uint8_t>(i));
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_OWNDC;
    type.lpfnWndProc = window_proc;
    type.hInstance = instance;
    type.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
    type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    type.lpszClassName = class_name;
    if (RegisterClassExW(&type) == 0) {
        say(why, why_size, "RegisterClassEx");
        return false;
    }
    memory_dc = CreateCompatibleDC(nullptr);
    // On the monitor the user is working on (that of the window in front, the console's), created
    // hidden there so that its DPI is known before its size is set.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(GetForegroundWindow(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    window = CreateWindowExW(0, class_name, L"Zorvane Net", windowed_style, work.left, work.top, 320, 240,
                             nullptr, nullptr, instance, nullptr);
    if (window == nullptr || memory_dc == nullptr) {
        say(why, why_size, window == nullptr ? "CreateWindowEx" : "CreateCompatibleDC");
        window_close();
        return false;
    }
    window_dc = GetDC(window);
    const int work_width = work.right - work.left;
    const int work_height = work.bottom - work.top;
    const int factor = window_scale(work_width, work_height);
    const SIZE outer = outer_size(320 * factor, 240 * factor);
    SetWindowPos(window, nullptr, work.left + (work_width - outer.cx) / 2, work.top + (work_height - outer.cy) / 2,
                 outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(window, &client);
    if (!size_dib(client.right, client.bottom)) {
        say(why, why_size, "CreateDIBSection");
        window_close();
        return false;
    }
    start_fibers();
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    UpdateWindow(window);
    return true;
}

void window_show(const FrameBuffer& frame) {
    last_frame = &frame;
    if (window == nullptr || IsIconic(window)) {
        return;
    }
    draw_picture();
    BitBlt(window_dc, place.x, place.y, place.w, place.h, memory_dc, place.x, place.y, SRCCOPY);
}

void window_poll() {
    if (message_fiber != nullptr) {
        SwitchToFiber(message_fiber);
    } else {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // A key whose character has not come by now gets none (a dead key waiting for the next).
    give(join.flush());
}

void window_close() {
    last_frame = nullptr;
    if (window != nullptr) {
        leave_modal_loop();
        if (window_dc != nullptr) {
            ReleaseDC(window, window_dc);
        }
        DestroyWindow(window);
        window = nullptr;
        window_dc = nullptr;
        window_poll();  // the messages of its going
    }
    if (message_fiber != nullptr && !in_modal_loop) {
        DeleteFiber(message_fiber);
        message_fiber = nullptr;
    }
    full_screen = false;
    pointer_hidden = false;
    if (memory_dc != nullptr) {
        if (dib != nullptr) {
            SelectObject(memory_dc, dib_replaced);
            DeleteObject(dib);
        }
        DeleteDC(memory_dc);
    }
    memory_dc = nullptr;
    dib = nullptr;
    dib_pixels = nullptr;
    dib_width = dib_height = 0;
    UnregisterClassW(class_name, GetModuleHandleW(nullptr));
}
