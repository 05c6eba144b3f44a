// The configuration reader's time against the file's size: files of three shapes at 128 KiB,
// 256 KiB, 512 KiB and 1 MiB (the size limit), each read REPEATS times; the median processor time
// of one read (steady on a busy machine, where the wall time is not) and per MiB. A reader that
// takes linear time reads each MiB in about the same time at every size; a quadratic one doubles
// it with each doubling of the size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "config/configuration_file.h"

namespace {

// The process's processor time in milliseconds.
double cpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

const std::string kHeader = R"({"format": "kt730-module-configuration", "version": 1, )";

// Unknown keys in the top object: each must be told apart from the others.
std::string manyKeys(std::size_t size) {
    std::string text = kHeader;
    for (int i = 0; text.size() + 40 < size; ++i) {
        text += "\"note_" + std::to_string(i) + "\": \"x\", ";
    }
    return text + "\"end\": 0}";
}

// One array of empty objects: a container with very many children.
std::string manyObjects(std::size_t size) {
    std::string text = kHeader + "\"list\": [{}";
    while (text.size() + 8 < size) text += ", {}";
    return text + "]}";
}

// Nesting at the limit, again and again.
std::string nestedAtTheLimit(std::size_t size) {
    const int levels = kt730::config::kNestingLimit - 2;
    const std::string one = std::string(static_cast<std::size_t>(levels), '[') +
                            std::string(static_cast<std::size_t>(levels), ']');
    std::string text = kHeader + "\"deep\": [" + one;
    while (text.size() + one.size() + 8 < size) text += "," + one;
    return text + "]}";
}

double medianMs(const std::string& text, int repeats) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const double start = cpuMs();
        const auto reading = kt730::config::fromJson(text);
        const double end = cpuMs();
        if (reading.errors.empty() && reading.configuration) std::abort();  // never a config
        times.push_back(end - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    struct Shape {
        const char* name;
        std::string (*make)(std::size_t);
    };
    const Shape shapes[] = {{"unknown keys in one object", manyKeys},
                            {"empty objects in one array", manyObjects},
                            {"arrays nested 30 deep, repeated", nestedAtTheLimit}};
    std::printf("configuration reader, median processor time of %d reads\n", repeats);
    for (const Shape& shape : shapes) {
        std::printf("%s:\n", shape.name);
        for (const std::size_t size : {std::size_t{128} << 10, std::size_t{256} << 10,
                                       std::size_t{512} << 10, kt730::config::kFileSizeLimit}) {
            const std::string text = shape.make(size);
            const double ms = medianMs(text, repeats);
            std::printf("  %5zu KiB: %8.2f ms, %7.2f ms per MiB\n", text.size() >> 10, ms,
                        ms * static_cast<double>(1 << 20) / static_cast<double>(text.size()));
        }
    }
    return 0;
}
