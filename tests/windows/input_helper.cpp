// input_helper.cpp -- what the Windows program's tests under Wine do from inside Windows: key
// messages as Windows sends them for a keyboard layout Wine's X keyboard cannot give (SendInput),
// and the program started on pipes named as a mintty pseudo-terminal's.
//
//   input-helper send VK SCAN        Ctrl with the key of virtual key VK at make code SCAN (hex),
//                                    to the program's window once it shows
//   input-helper command SC          the window's system command SC (hex) once it shows: F100 opens
//                                    its menu as Alt+Space does, F010 moves it by the keyboard (each
//                                    in Windows' own loop)
//   input-helper pty OUT EXE         EXE with standard input and output on \\.\pipe\msys-...-pty0-
//                                    pipes; what it writes goes to the file OUT; a carriage return
//                                    typed once its window shows; the exit status is EXE's
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

const wchar_t window_name[] = L"Zorvane Net";

HWND wait_for_window() {
    for (int tries = 0; tries < 600; ++tries) {
        if (const HWND found = FindWindowW(nullptr, window_name)) {
            Sleep(1000);  // the animation running a while
            return found;
        }
        Sleep(100);
    }
    std::fprintf(stderr, "input-helper: no window\n");
    std::exit(2);
}

INPUT key(WORD vk, WORD scan, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

int send(WORD vk, WORD scan) {
    SetForegroundWindow(wait_for_window());
    Sleep(200);
    INPUT inputs[] = {key(VK_CONTROL, 0x1D, false), key(vk, scan, false), key(vk, scan, true),
                      key(VK_CONTROL, 0x1D, true)};
    for (INPUT& input : inputs) {
        if (SendInput(1, &input, sizeof input) != 1) {
            std::fprintf(stderr, "input-helper: SendInput failed (error %lu)\n", GetLastError());
            return 2;
        }
        Sleep(50);
    }
    return 0;
}

int command(WPARAM sc) {
    const HWND window = wait_for_window();
    SetForegroundWindow(window);
    return PostMessageW(window, WM_SYSCOMMAND, sc, sc == SC_KEYMENU ? ' ' : 0) ? 0 : 2;
}

// The server end of a pipe, and its client end for the child (inheritable).
bool pipe_pair(const wchar_t* name, bool child_writes, HANDLE& server, HANDLE& client) {
    server = CreateNamedPipeW(name, child_writes ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND,
                              PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    client = CreateFileW(name, child_writes ? GENERIC_WRITE : GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    return server != INVALID_HANDLE_VALUE && client != INVALID_HANDLE_VALUE;
}

int pty(const wchar_t* out_path, const wchar_t* exe) {
    HANDLE out_server, out_client, in_server, in_client;
    if (!pipe_pair(L"\\\\.\\pipe\\msys-1888ae32e00d56aa-pty0-to-master", true, out_server, out_client) ||
        !pipe_pair(L"\\\\.\\pipe\\msys-1888ae32e00d56aa-pty0-from-master", false, in_server, in_client)) {
        std::fprintf(stderr, "input-helper: no pipes (error %lu)\n", GetLastError());
        return 2;
    }
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in_client;
    start.hStdOutput = out_client;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    wchar_t command[1024];
    std::swprintf(command, 1024, L"\"%ls\"", exe);
    if (!CreateProcessW(exe, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        std::fprintf(stderr, "input-helper: cannot start the program (error %lu)\n", GetLastError());
        return 2;
    }
    CloseHandle(out_client);
    CloseHandle(in_client);
    wait_for_window();
    DWORD written = 0;
    WriteFile(in_server, "\r", 1, &written, nullptr);
    const HANDLE out = CreateFileW(out_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    char bytes[4096];
    DWORD read = 0;
    while (ReadFile(out_server, bytes, sizeof bytes, &read, nullptr) && read > 0) {
        WriteFile(out, bytes, read, &written, nullptr);
    }
    CloseHandle(out);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"send") == 0) {
        return send(static_cast<WORD>(std::wcstoul(argv[2], nullptr, 16)),
                    static_cast<WORD>(std::wcstoul(argv[3], nullptr, 16)));
    }
    if (argc == 3 && std::wcscmp(argv[1], L"command") == 0) {
        return command(std::wcstoul(argv[2], nullptr, 16));
    }
    if (argc == 4 && std::wcscmp(argv[1], L"pty") == 0) {
        return pty(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: input-helper send VK SCAN | command SC | pty OUT EXE\n");
    return 2;
}
