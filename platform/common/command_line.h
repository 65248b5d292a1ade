// command_line.h -- the command line of the desktop and Windows programs: none to play the intro;
// --help, --version, or an argument they do not take.
#pragma once

// What a program's --help says of the program itself; the rest (what the intro is, the options,
// the exit statuses) is the same for every program.
struct ProgramHelp {
    const char* usage;             // after "Usage: "
    const char* written_in;        // where the advertisement is written: "the terminal ..."
    const char* keys_and_picture;  // its keys, and where the picture shows: whole lines
    const char* help_options;      // the options that ask for the help: "-h, --help"
    const char* status_1;          // what exit status 1 means
    const char* more;              // the last line: where more is told
    bool slash_help;               // "/?" asks for the help too, as Windows programs take it
};

// Answers the arguments before anything is opened: --help and -h (and /? where taken) with the
// help on standard output, --version with the name and the version, and any other argument with
// one line on standard error naming it (status 2). The exit status, or -1 when there are no
// arguments and the intro is to play.
int answer_command_line(int argc, char** argv, const ProgramHelp& help);
