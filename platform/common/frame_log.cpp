// frame_log.cpp -- the pace tests' log of the frames paced, on standard error.
#include <cstdio>
#include <cstdlib>

#include "platform/common/hosted.h"

void hosted_frame_log(uint64_t frames) {
    static const bool wanted = std::getenv("INTRO_FRAME_LOG") != nullptr;
    if (wanted && frames % 35 == 0) {
        std::fprintf(stderr, "frames %llu\n", static_cast<unsigned long long>(frames));
        std::fflush(stderr);
    }
}
