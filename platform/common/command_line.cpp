// command_line.cpp -- the answers to --help and --version, and to the arguments not taken.
#include "platform/common/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Writes to stdout without checking any call; answer_command_line tests the stream once, after
// this returns. Apart from slash_help, every field is printed as a string, so none may be null.
void print_help(const ProgramHelp& help) {
    std::printf("Usage: %s\n\n", help.usage);
    std::printf(
        "The Zorvane Net intro: a 1990s DOS advertisement for a bulletin-board network.\n"
        "A tunnel of dotted rings sways under a banner in the VGA's 320x200 picture at\n"
        "70 frames a second until a key is pressed; then a seventeen-line advertisement\n"
        "is written in %s.\n\n",
        help.written_in);
    // Written as plain data, so a percent sign in it stays literal; fputs adds no line end, so the
    // text must bring its own.
    std::fputs(help.keys_and_picture, stdout);
    // The option text is padded to 18 columns plus two spaces, which lines its description up with
    // the --version row; a longer text pushes its own description right.
    std::printf(
        "\nOptions:\n"
        "  %-18s  print this help and exit\n"
        "  --version           print the name and the version and exit\n",
        help.help_options);
    std::printf(
        "\nExit status:\n"
        "  0    the advertisement was written\n"
        "  1    %s\n"
        "  2    an argument it does not take\n"
        "  101  the advertisement could not be written\n"
        "  203  too little memory for the picture (\"Runtime error 203 at ...\")\n"
        "  255  broken off: Ctrl+C or Ctrl+Break\n"
        "\n%s\n",
        help.status_1, help.more);
}

}  // namespace

int answer_command_line(int argc, char** argv, const ProgramHelp& help) {
    if (argc < 2) {
        return -1;
    }
    const char* asked = argv[1];
    const bool wants_help = std::strcmp(asked, "--help") == 0 || std::strcmp(asked, "-h") == 0 ||
                            (help.slash_help && std::strcmp(asked, "/?") == 0);
    const bool wants_version = std::strcmp(asked, "--version") == 0;
    // Exactly one argument is accepted, so "--help --version" is refused too, with "--version"
    // named as the odd one.
    if (argc > 2 || (!wants_help && !wants_version)) {
        // argv[2] exists here: after a known first argument, only argc > 2 leads into this branch.
        const char* odd = wants_help || wants_version ? argv[2] : asked;
        std::fprintf(stderr, "zorvane-intro: unknown argument \"%s\"; try zorvane-intro --help\n", odd);
        return 2;
    }
    if (wants_help) {
        print_help(help);
    } else {
        std::fputs("zorvane-intro " INTRO_VERSION "\n", stdout);
    }
    // Closed here, where a full disk or a closed standard output shows at the latest.
    if (std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "zorvane-intro: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    // stdout is closed by now, so the caller can print nothing more to it.
    return 0;
}
