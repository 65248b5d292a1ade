// console.cpp -- the console over the Windows console API: UTF-16 lines from code page 437, key
// records as PC key words, the control handler.
#include "platform/windows/console.h"

#include <windows.h>

#include <atomic>

#include "platform/windows/clock.h"
#include "platform/windows/events.h"
#include "platform/windows/keys.h"

namespace {

HANDLE console_out = INVALID_HANDLE_VALUE;  // CONOUT$
HANDLE console_in = INVALID_HANDLE_VALUE;   // CONIN$
DWORD input_mode;
bool input_mode_taken;
std::atomic<int> breaks;
const WindowsEvents* events;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI control_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        ++breaks;
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The console window is going, and the program with it: at once, with the timer
        // period given back, and with the status Windows gives a program its console ended.
        clock_shutdown();
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    default:
        return FALSE;  // logoff, shutdown: Windows' own handling
    }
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
    if (console_out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        return WriteConsoleW(console_out, text, static_cast<DWORD>(length), &written, nullptr) &&
               written == static_cast<DWORD>(length);
    }
    // No console at all (a detached process): the text to standard output, in UTF-8.
    char bytes[4 * 128];
    const int count = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof bytes, nullptr, nullptr);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return count > 0 && out != nullptr && out != INVALID_HANDLE_VALUE &&
           write_all(out, bytes, static_cast<DWORD>(count));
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
    if (console_in != INVALID_HANDLE_VALUE && GetConsoleMode(console_in, &input_mode)) {
        input_mode_taken = true;
        // Ctrl+C as the control event, not as a key; keys one by one, unechoed.
        SetConsoleMode(console_in, (input_mode | ENABLE_PROCESSED_INPUT) &
                                       ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    }
    SetConsoleCtrlHandler(control_event, TRUE);
    if (console_in != INVALID_HANDLE_VALUE) {
        INPUT_RECORD record;
        DWORD seen = 0;
        PeekConsoleInputW(console_in, &record, 1, &seen);  // the console's keys from now on, unechoed
    }
}

void console_restore() {
    if (input_mode_taken) {
        SetConsoleMode(console_in, input_mode);
        input_mode_taken = false;
    }
}

void console_read_keys() {
    if (console_in == INVALID_HANDLE_VALUE) {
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
    DWORD processes[2];
    if (console_out == INVALID_HANDLE_VALUE || GetConsoleProcessList(processes, 2) != 1) {
        return false;
    }
    // Wine started from a Unix terminal makes that terminal the console, behind a window that
    // never shows: the terminal stays when the program ends. A console window of Wine's own
    // shows, and goes with the program as on Windows.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    const HWND window = GetConsoleWindow();
    return !wine || (window != nullptr && IsWindowVisible(window));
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
