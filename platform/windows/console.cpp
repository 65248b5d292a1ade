// console.cpp -- the console over the Windows console API: UTF-16 lines from code page 437, key
// records as PC key words, the control handler; or, where no one sees the console (mintty, a
// detached start), standard output in UTF-8 and the bytes of standard input.
#include "platform/windows/console.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/windows/clock.h"
#include "platform/windows/console_way.h"
#include "platform/windows/events.h"
#include "platform/windows/keys.h"

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

HANDLE console_out = INVALID_HANDLE_VALUE;  // CONOUT$
HANDLE console_in = INVALID_HANDLE_VALUE;   // CONIN$
ConsoleWay way = {ConsoleWay::Text::standard_output, ConsoleWay::Keys::none, false};
DWORD input_mode;
std::atomic<bool> input_mode_taken;
std::atomic<int> breaks;
const WindowsEvents* events;

// The character the break's key types: Ctrl+C, as a terminal sends it.
constexpr uint8_t ctrl_c = 0x03;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI control_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        ++breaks;
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The console window is going, and the program with it: at once, with the timer
        // period and the console's modes given back, and with the status Windows gives a
        // program its console ended.
        clock_shutdown();
        console_restore();
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    default:
        console_restore();  // logoff, shutdown: Windows' own handling, which ends the program
        clock_shutdown();
        return FALSE;
    }
}

// A crash the program does not catch, and abort: the console and the timer given back on the way.
LONG WINAPI unhandled(EXCEPTION_POINTERS*) {
    console_restore();
    clock_shutdown();
    return EXCEPTION_CONTINUE_SEARCH;
}

void aborted(int) {
    console_restore();
    clock_shutdown();
}

// What a standard handle is; a pipe by its name.
StdHandle std_handle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return StdHandle::none;
    }
    DWORD mode = 0;
    switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        return GetConsoleMode(handle, &mode) ? StdHandle::console : StdHandle::other;
    case FILE_TYPE_PIPE: {
        // FILE_NAME_INFO: the name's length in bytes, then the name, without a terminating 0.
        alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + 256 * sizeof(wchar_t)] = {};
        auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer);
        if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof buffer - sizeof(wchar_t))) {
            return StdHandle::other;
        }
        info->FileName[info->FileNameLength / sizeof(wchar_t)] = L'\0';
        return pty_pipe_name(info->FileName) ? StdHandle::pty : StdHandle::other;
    }
    case FILE_TYPE_UNKNOWN:
        return GetLastError() == NO_ERROR ? StdHandle::other : StdHandle::none;
    default:
        return StdHandle::other;
    }
}

// Whether the console's window shows. A pseudo-console's (Windows Terminal as the console of a
// double-click, ConPTY) never does: the terminal's window that owns it is what shows.
bool console_window_shows() {
    const HWND window = GetConsoleWindow();
    if (window == nullptr) {
        return false;  // CREATE_NO_WINDOW
    }
    if (IsWindowVisible(window)) {
        return true;
    }
    const HWND owner = GetWindow(window, GW_OWNER);
    return owner != nullptr && IsWindowVisible(owner);
}

ConsoleFound find_console() {
    ConsoleFound found;
    found.console = console_out != INVALID_HANDLE_VALUE;
    DWORD processes[2];
    found.processes = found.console ? static_cast<int>(GetConsoleProcessList(processes, 2)) : 0;
    found.window_visible = console_window_shows();
    found.wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    found.output = std_handle(STD_OUTPUT_HANDLE);
    found.input = std_handle(STD_INPUT_HANDLE);
    return found;
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

uint16_t record_modifiers(DWORD state) {
    uint16_t m = 0;
    m |= (state & SHIFT_PRESSED) != 0 ? pc_shift : 0;
    m |= (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0 ? pc_ctrl : 0;
    m |= (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 ? pc_alt : 0;
    m |= (state & CAPSLOCK_ON) != 0 ? pc_caps_lock : 0;
    m |= (state & NUMLOCK_ON) != 0 ? pc_num_lock : 0;
    return m;
}

// The word of a key record, or no_key. A record without a scan code (some consoles make them
// from a terminal's bytes) takes the scan code of its virtual key.
int record_word(const KEY_EVENT_RECORD& key) {
    UINT make = key.wVirtualScanCode & 0xFF;
    if (make == 0) {
        make = MapVirtualKeyW(key.wVirtualKeyCode, MAPVK_VK_TO_VSC) & 0xFF;
    }
    const bool extended = (key.dwControlKeyState & ENHANCED_KEY) != 0;
    const int character = console_cp437_of(key.uChar.UnicodeChar);
    if (make == 0) {
        return character > 0 ? char_key_word(static_cast<uint8_t>(character)) : no_key;
    }
    return typed_key_word(static_cast<uint8_t>(make), extended, record_modifiers(key.dwControlKeyState), character);
}

// True for a key down that the console's wait for a key takes: not a modifier or lock alone.
bool closing_key(const KEY_EVENT_RECORD& key) {
    switch (key.wVirtualKeyCode) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: case VK_APPS:
        return false;
    default:
        return key.bKeyDown != 0;
    }
}

bool write_all(HANDLE to, const void* bytes, DWORD length) {
    const auto* at = static_cast<const char*>(bytes);
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(to, at, length, &written, nullptr) || written == 0) {
            return false;
        }
        at += written;
        length -= written;
    }
    return true;
}

bool write_console(const wchar_t* text, int length) {
    if (way.text == ConsoleWay::Text::console) {
        DWORD written = 0;
        return WriteConsoleW(console_out, text, static_cast<DWORD>(length), &written, nullptr) &&
               written == static_cast<DWORD>(length);
    }
    // No console, or one nobody sees: the text to standard output, in UTF-8.
    char bytes[4 * 128];
    const int count = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof bytes, nullptr, nullptr);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return count > 0 && out != nullptr && out != INVALID_HANDLE_VALUE &&
           write_all(out, bytes, static_cast<DWORD>(count));
}

// The bytes typed on standard input (a pseudo-terminal's pipe) as keys: Ctrl+C the break; each
// character of more than one byte as one key (its first byte), as any key ends the animation.
void read_standard_input() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD waiting = 0;
    while (PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
        uint8_t bytes[64];
        DWORD read = 0;
        if (!ReadFile(in, bytes, waiting < sizeof bytes ? waiting : sizeof bytes, &read, nullptr) || read == 0) {
            return;
        }
        for (DWORD i = 0; i < read; ++i) {
            if (bytes[i] == ctrl_c) {
                ++breaks;
            } else if (bytes[i] < 0x80) {
                events->key(char_key_word(bytes[i]));
            } else if (bytes[i] >= 0xC0) {
                events->key(char_key_word('?'));
            }
        }
    }
}

}  // namespace

int console_cp437_of(wchar_t c) {
    if (c == 0) {
        return -1;
    }
    char byte = 0;
    BOOL lost = FALSE;
    const int bytes = WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, &c, 1, &byte, 1, nullptr, &lost);
    return bytes == 1 && !lost ? static_cast<uint8_t>(byte) : -1;
}

void console_open(const WindowsEvents& given) {
    events = &given;
    console_out = open_console(L"CONOUT$");
    console_in = open_console(L"CONIN$");
    way = console_way(find_console());
    if (console_in != INVALID_HANDLE_VALUE && GetConsoleMode(console_in, &input_mode)) {
        input_mode_taken = true;
        // Ctrl+C as the control event, not as a key; keys one by one, unechoed, as key records
        // (not a terminal's sequences); no QuickEdit, whose selection would hold the writes. Its
        // state is known (and so can be given back) where the mode has the extended flags, as
        // Windows 10's has.
        DWORD off = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
        off |= (input_mode & ENABLE_EXTENDED_FLAGS) != 0 ? ENABLE_QUICK_EDIT_MODE : 0;
        SetConsoleMode(console_in, (input_mode | ENABLE_PROCESSED_INPUT) & ~off);
    }
    SetConsoleCtrlHandler(control_event, TRUE);
    SetUnhandledExceptionFilter(unhandled);
    std::signal(SIGABRT, aborted);
    if (console_in != INVALID_HANDLE_VALUE) {
        INPUT_RECORD record;
        DWORD seen = 0;
        PeekConsoleInputW(console_in, &record, 1, &seen);  // the console's keys from now on, unechoed
    }
}

void console_restore() {
    if (input_mode_taken.exchange(false)) {
        SetConsoleMode(console_in, input_mode);
    }
}

void console_read_keys() {
    if (way.keys == ConsoleWay::Keys::standard_input) {
        read_standard_input();
        return;
    }
    if (way.keys == ConsoleWay::Keys::none || console_in == INVALID_HANDLE_VALUE) {
        return;
    }
    // Peeked first, so that the read never waits. (Wine's console on a Unix terminal starts
    // reading the terminal, raw, at the first peek or read; it does at console_open.)
    INPUT_RECORD records[32];
    DWORD waiting = 0;
    while (PeekConsoleInputW(console_in, records, 32, &waiting) && waiting > 0) {
        DWORD read = 0;
        if (!ReadConsoleInputW(console_in, records, waiting, &read) || read == 0) {
            return;
        }
        for (DWORD i = 0; i < read; ++i) {
            if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) {
                continue;
            }
            const int word = record_word(records[i].Event.KeyEvent);
            for (int n = 0; word != no_key && n < records[i].Event.KeyEvent.wRepeatCount; ++n) {
                events->key(static_cast<uint16_t>(word));
            }
        }
    }
}

bool console_take_break() {
    int seen = breaks.load();
    while (seen > 0) {
        if (breaks.compare_exchange_weak(seen, seen - 1)) {
            return true;
        }
    }
    return false;
}

void console_clear() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console_out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console_out, &info)) {
        return;
    }
    const SHORT width = static_cast<SHORT>(info.dwSize.X);
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
        DWORD done = 0;
        FillConsoleOutputCharacterW(console_out, L' ', static_cast<DWORD>(width), COORD{0, row}, &done);
        FillConsoleOutputAttribute(console_out, info.wAttributes, static_cast<DWORD>(width), COORD{0, row}, &done);
    }
    SetConsoleCursorPosition(console_out, COORD{0, info.srWindow.Top});
}

bool console_put_line(const uint8_t* text, uint8_t length) {
    wchar_t wide[256 + 2];
    int count = 0;
    if (length > 0) {
        count = MultiByteToWideChar(437, 0, reinterpret_cast<const char*>(text), length, wide, 256);
        if (count <= 0) {
            return false;
        }
    }
    wide[count++] = L'\r';
    wide[count++] = L'\n';
    return write_console(wide, count);
}

void console_write_stdout(const char* bytes, int length) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) {
        write_all(out, bytes, static_cast<DWORD>(length));
    }
}

bool console_alone() {
    return way.wait_at_end;
}

bool console_wait_key() {
    static const uint8_t prompt[] = "Press any key to close this window.";
    console_put_line(prompt, sizeof prompt - 1);
    if (console_in == INVALID_HANDLE_VALUE) {
        return true;
    }
    FlushConsoleInputBuffer(console_in);  // a key typed before the prompt is not the answer
    for (;;) {
        if (console_take_break()) {
            return false;
        }
        if (WaitForSingleObject(console_in, 50) != WAIT_OBJECT_0) {
            continue;
        }
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(console_in, &record, 1, &read)) {
            return true;  // the console has gone: nothing to wait for
        }
        if (read == 1 && record.EventType == KEY_EVENT && closing_key(record.Event.KeyEvent)) {
            return true;
        }
    }
}
