#include "tools/headless/run_options.h"

#include "tools/command_line/command_line.h"

const char* tool_name(HeadlessTool tool) {
    return program_name(tool_program(tool));
}

Program tool_program(HeadlessTool tool) {
    return tool == HeadlessTool::runner ? Program::runner : Program::recorder;
}

bool take_run_option(const GivenOption& given, RunOptions& options) {
    const OptionValue& value = given.value;
    if (given.is("--key")) {
        options.key_presses.push_back(value.ticks);
    } else if (given.is("--no-hicolor")) {
        options.hicolor_missing = true;
    } else if (given.is("--dir")) {
        options.directory = value.text;
    } else if (given.is("--from")) {
        options.from = value.ticks;
    } else if (given.is("--to")) {
        options.to = value.ticks;
    } else if (given.is("--scene")) {
        options.first_scene = value.scenes.first;
        options.last_scene = value.scenes.last;
    } else if (given.is("--time-limit")) {
        options.time_limit = value.ticks;
    } else {
        return false;
    }
    return true;
}

std::optional<int> read_run_command_line(HeadlessTool tool, int argc, char** argv,
                                         CommandLine& line, RunOptions& options) {
    const char* name = tool_name(tool);
    options.tool = tool;
    const bool takes_output = tool == HeadlessTool::capture;
    if (const auto reason = read_command_line(tool_program(tool), takes_output, argc, argv, line))
        return usage_error(name, *reason);
    if (line.help || line.version) return std::nullopt;
    for (const GivenOption& given : line.options) take_run_option(given, options);
    if (const auto reason = check_show_range(options.first_scene != 0, options.from, options.to))
        return usage_error(name, *reason);
    return std::nullopt;
}
