// clock.cpp -- QueryPerformanceCounter, and waits on a waitable timer to a time on it.
#include "platform/windows/clock.h"

#include <windows.h>
#include <timeapi.h>

#include <atomic>

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

double counter_period;  // seconds a count
HANDLE timer;
std::atomic<bool> period_set;

}  // namespace

void clock_startup(bool high_resolution_allowed) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    counter_period = 1.0 / static_cast<double>(frequency.QuadPart);
    timer = high_resolution_allowed ? CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                                             TIMER_ALL_ACCESS)
                                    : nullptr;
    if (timer == nullptr) {
        timeBeginPeriod(1);
        period_set = true;
        timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
}

void clock_shutdown() {
    if (period_set.exchange(false)) {
        timeEndPeriod(1);
    }
}

double clock_seconds() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) * counter_period;
}

void clock_wait_until(double when) {
    // Asleep on the timer to the time itself, again should it wake before it. The coarse timer
    // wakes up to about its 1 ms period late, which the frames' pace (on absolute times) does not
    // add up: a frame shown that much late, never a spin on the processor to be exact.
    for (double left = when - clock_seconds(); left > 0; left = when - clock_seconds()) {
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(left * 1e7 + 1);  // relative, in 100 ns, rounded up
        if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) ||
            WaitForSingleObject(timer, INFINITE) != WAIT_OBJECT_0) {
            Sleep(static_cast<DWORD>(left * 1000) + 1);
        }
    }
}
