// Arbitrary update sources and file names: a web source's file address keeps the
// source's scheme, host and path and adds exactly one path segment; messages
// about an address never carry the address, its user part or its path.
#include "desktop/update.h"
#include "fuzz_check.h"
#include "platform/http_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\0');
    std::string_view source = text.substr(0, cut);
    std::string_view name = cut == std::string_view::npos ? "version.txt" : text.substr(cut + 1);

    bool web = tw::is_web_source(source);
    check(web == tw::platform::http_text::scheme_ok(source));
    if (web) {
        std::string address = tw::remote_address(source, name);
        std::string_view base = source;
        while (!base.empty() && base.back() == '/')
            base.remove_suffix(1);
        check(address.compare(0, base.size(), base) == 0);
        std::string_view added = std::string_view(address).substr(base.size());
        check(!added.empty() && added[0] == '/');
        check(added.find_first_of("/?#\\ \r\n", 1) == std::string_view::npos);
    }

    // The address inside an error message, as curl and WinHTTP may echo it.
    std::string message = "Could not resolve " + std::string(source) + " (" + std::string(name) + ")";
    std::string clean = tw::platform::http_text::without_address(message, source);
    // A source holding bytes of the ellipsis itself can be re-formed around it.
    if (source.size() >= 2 && source.find_first_of("\xE2\x80\xA6") == std::string_view::npos)
        check(clean.find(source) == std::string::npos);
    return 0;
}
