// Reads arbitrary bytes as an update source's version.txt: the version and the
// note come out as single trimmed lines, and comparing versions stays a strict
// order whatever the text.
#include "desktop/update.h"
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool single_trimmed_line(std::string_view s) {
    if (s.find_first_of("\r\n") != std::string_view::npos)
        return false;
    return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tw::VersionFile file = tw::read_version_file(bytes);
    check(!file.version.empty());
    check(single_trimmed_line(file.version) && single_trimmed_line(file.note));

    tw::VersionTuple v = tw::_version_tuple(file.version);
    tw::VersionTuple local = tw::_version_tuple(TOCKWELL_VERSION);
    // Never both newer and older; equal only when the tuples are.
    check(!(v > local && v < local));
    check((v == local) == (tw::_version_tuple(file.version) == local));
    // Split the raw bytes in two and compare them both ways.
    size_t half = size / 2;
    tw::VersionTuple a = tw::_version_tuple(bytes.substr(0, half));
    tw::VersionTuple b = tw::_version_tuple(bytes.substr(half));
    check((a < b) + (b < a) + (a == b) == 1);
    return 0;
}
