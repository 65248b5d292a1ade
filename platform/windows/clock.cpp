// clock.cpp -- QueryPerformanceCounter, and waits on a waitable timer to a time on it.
#include "platform/windows/clock.h"

#include <windows.h>
#include <timeapi.h>

#include <atomic>

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// How long before its time the coarse timer is asked to end a wait, and the spin takes over:
// at a 1 ms period a wait ends up to about a period late, so the spin is at most about that.
constexpr double spin_seconds = 0.001;

double counter_period;  // seconds a count
HANDLE timer;
bool high_resolution;
std::atomic<bool> period_set;

}  // namespace

void clock_startup(bool high_resolution_allowed) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    counter_period = 1.0 / static_cast<double>(frequency.QuadPart);
    timer = high_resolution_allowed ? CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                                             TIMER_ALL_ACCESS)
                                    : nullptr;
    high_resolution = timer != nullptr;
    if (!high_resolution) {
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
    const double sleep_for = when - clock_seconds() - (high_resolution ? 0.0 : spin_seconds);
    if (sleep_for > 0) {
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(sleep_for * 1e7);  // relative, in 100 ns
        if (timer != nullptr && due.QuadPart < 0 && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
        } else {
            Sleep(static_cast<DWORD>(sleep_for * 1000));
        }
    }
    while (clock_seconds() < when) {
        YieldProcessor();
    }
}
