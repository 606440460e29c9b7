// greytide-syncs: the sync values (effect W) of an XM module as text, and a check of a module
// against what the show needs. See usage() and the guide for composers in docs/authors.md.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "programs/greytide-syncs/syncs.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/option_values.h"

namespace {

// Fills in the default and the largest number of seconds from DEFAULT_SECONDS and MAX_SECONDS.
void usage() {
    std::printf(
        "usage: greytide-syncs list MODULE [--no-zero] [--seconds N]\n"
        "       greytide-syncs write CUES MODULE OUT\n"
        "       greytide-syncs strip MODULE OUT\n"
        "       greytide-syncs check MODULE [--seconds N]\n"
        "       greytide-syncs chart MODULE OUT.png|OUT.svg [--seconds N]\n"
        "\n"
        "list    print the module's sync values as a cue file (position, row, value), with\n"
        "        when each sounds as a comment; --no-zero leaves out the values 0\n"
        "write   put the cues of the file CUES into MODULE as effect W values, in place of\n"
        "        the ones it has, and save the result as OUT\n"
        "strip   save MODULE without any effect W value as OUT\n"
        "check   follow the show's scenes through the module: where each starts and ends,\n"
        "        and every way the show would stall or end early; status 1 if it would not\n"
        "        reach its end\n"
        "chart   draw the song along time: positions and rows, the scenes as check follows\n"
        "        them, every sync value labelled with what it does, the longest waits of a\n"
        "        key, and the song's loudness; a PNG or SVG picture 1600 pixels wide\n"
        "\n"
        "--seconds N   play the first N seconds of the song (default %.0f, at most %d)\n"
        "--help        this text;  --version  the program's version\n",
        DEFAULT_SECONDS, MAX_SECONDS);
}

// Options may come anywhere among the operands. --help and --version act where they stand and
// return 0, so an argument after them is never checked, while a bad option before them fails
// first. Once all arguments are read, the first operand picks the command.
int run(int argc, char** argv) {
    std::vector<std::string> operands;
    ListOptions list_options;
    bool no_zero_given = false;
    bool seconds_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) {
            usage();
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            print_version(PROGRAM);
            return 0;
        }
        if (std::strcmp(arg, "--no-zero") == 0) {
            list_options.zero_values = false;
            no_zero_given = true;
        } else if (std::strcmp(arg, "--seconds") == 0) {
            // --seconds as the last argument has no value to read.
            if (i + 1 == argc) return usage_error(PROGRAM, "--seconds needs a number of seconds");
            platform::Ticks ticks = 0;
            // The limit is compared in ticks. MAX_SECONDS is cast to Ticks before multiplying, so
            // the product is formed in that type, not in int. 3600 s passes; anything above fails.
            if (!parse_show_time(argv[++i], ticks) ||
                ticks > static_cast<platform::Ticks>(MAX_SECONDS) * platform::TICKS_PER_SECOND) {
                return usage_error(PROGRAM, "bad number of seconds " + shown_argument(argv[i]) +
                                                " (0 to " + std::to_string(MAX_SECONDS) + ")");
            }
            // Ticks become seconds as a double, so 90 s worth of ticks gives 90.0.
            list_options.seconds =
                static_cast<double>(ticks) / static_cast<double>(platform::TICKS_PER_SECOND);
            seconds_given = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return usage_error(PROGRAM, "unknown option " + shown_argument(arg));
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty())
        return usage_error(PROGRAM, "no command: list, write, strip, check or chart");
    const std::string command = operands[0];
    // Counts the operands after the command's name.
    const size_t given = operands.size() - 1;
    // Gives 0 when the count matches, otherwise usage_error's status, so the if statements below
    // return only on a mismatch. For example, "write a b" gives 2 against 3: "write takes CUES,
    // MODULE and OUT, 2 given".
    const auto wants = [&](size_t count, const char* what) {
        return given == count ? 0
                              : usage_error(PROGRAM, command + " takes " + what + ", " +
                                                         std::to_string(given) + " given");
    };
    if (command == "list") {
        if (const int status = wants(1, "one MODULE")) return status;
        return list_command(operands[1], list_options);
    }
    // Reached by every command other than list, unknown names included, so --no-zero is refused
    // there before the name is even checked.
    if (no_zero_given) return usage_error(PROGRAM, "--no-zero is an option of list");
    if (command == "check") {
        if (const int status = wants(1, "one MODULE")) return status;
        return check_command(operands[1], list_options.seconds);
    }
    if (command == "chart") {
        if (const int status = wants(2, "MODULE and OUT")) return status;
        // The output's name is checked before the module is read, so a wrong ending fails without
        // playing the song.
        if (!chart_format_known(operands[2]))
            return usage_error(PROGRAM,
                               "chart draws a .png or .svg file, not '" + operands[2] + "'");
        return chart_command(operands[1], operands[2], list_options.seconds);
    }
    // list, check and chart have returned above. Only write, strip and unknown names reach this
    // test.
    if (seconds_given)
        return usage_error(PROGRAM, "--seconds is an option of list, check and chart");
    if (command == "write") {
        if (const int status = wants(3, "CUES, MODULE and OUT")) return status;
        return write_command(operands[1], operands[2], operands[3]);
    }
    if (command == "strip") {
        if (const int status = wants(2, "MODULE and OUT")) return status;
        return strip_command(operands[1], operands[2]);
    }
    // shown_argument formats the unknown name as it does options.
    return usage_error(PROGRAM, "unknown command " + shown_argument(command) +
                                    ": list, write, strip, check or chart");
}

}  // namespace

// Running out of memory anywhere in run leaves status at FAILED after one line on standard error.
// The final status and FAILED both go to exit_status, whose result becomes the process's exit
// code.
int main(int argc, char** argv) {
    int status = FAILED;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory\n", PROGRAM);
    }
    return exit_status(PROGRAM, status, FAILED);
}
