// quorvel-order --seed N --stream K --runs R [--apart TOOL]... TOOL...
// Prints the rounds of one measurement, one a line: "warm-up" or "counted",
// then the round's tools in the order they run. The tools given with --apart
// run in rounds of their own after all the others'.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "RoundOrder.h"

namespace {

int Usage() {
    std::fputs("usage: quorvel-order --seed N --stream K --runs R [--apart TOOL]... TOOL...\n", stderr);
    return 2;
}

bool ReadNumber(const char* text, unsigned long long& value) {
    const std::string digits = text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    try {
        value = std::stoull(digits);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long seed = 0, stream = 0, runs = 0;
    bool seedGiven = false;
    std::vector<std::string> tools, apart;
    for (int index = 1; index < argc; ++index) {
        const std::string arg = argv[index];
        const bool takesValue = arg == "--seed" || arg == "--stream" || arg == "--runs" || arg == "--apart";
        if (!takesValue) {
            if (arg.rfind("--", 0) == 0) return Usage();
            tools.push_back(arg);
            continue;
        }
        if (++index == argc) return Usage();
        if (arg == "--apart") {
            apart.emplace_back(argv[index]);
        } else if (!ReadNumber(argv[index], arg == "--seed" ? seed : arg == "--stream" ? stream : runs)) {
            return Usage();
        }
        seedGiven = seedGiven || arg == "--seed";
    }
    if (!seedGiven || runs == 0 || runs > 1000 || (tools.empty() && apart.empty())) return Usage();
    RoundOrder order(seed, stream);
    for (const RoundOrder::Round& round : order.Plan(tools, apart, static_cast<int>(runs))) {
        std::string line = round.IsCounted ? "counted" : "warm-up";
        for (const std::string& tool : round.Tools) line += " " + tool;
        std::puts(line.c_str());
    }
    return std::ferror(stdout) ? 1 : 0;
}
