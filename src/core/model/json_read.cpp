#include "model/json_read.h"

#include "model/text.h"

// SSE2 scans of whitespace and plain text runs (part of every x86-64 processor).
// They read whole aligned 16-byte blocks, past the end of the text within its block,
// which the address sanitizer would report.
#if defined(__SANITIZE_ADDRESS__)
#define TW_NO_JSON_SIMD
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_NO_JSON_SIMD
#endif
#endif
#if defined(__SSE2__) && !defined(TW_NO_JSON_SIMD)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tw {

namespace {

// RapidJSON's SAX events onto two stacks: values, and the keys of open objects.
// A container, when it ends, takes its members off the top and moves them in whole.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    // escapes_low: the text holds a \uDC00-\uDFFF escape, which may stand alone.
    explicit Builder(bool escapes_low) : escapes_low_(escapes_low) {}
    bool Null() { return push(Json(nullptr)); }
    bool Bool(bool b) { return push(Json(b)); }
    // Numbers come as their text and are read as Json::parse reads them: a whole
    // number as unsigned, or signed when negative, and a float when it has a fraction
    // or an exponent or does not fit; floats correctly rounded.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        const char* end = s + n;
        if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*s != '-') {
                Json::number_unsigned_t u = 0;
                if (auto r = std::from_chars(s, end, u); r.ec == std::errc() && r.ptr == end)
                    return push(Json(u));
            } else {
                Json::number_integer_t i = 0;
                if (auto r = std::from_chars(s, end, i); r.ec == std::errc() && r.ptr == end)
                    return push(Json(i));
            }
        }
        double d = 0;
        auto r = std::from_chars(s, end, d);
        // Out of range (too large, or below the smallest subnormal): Json::parse's own
        // verdict decides.
        return r.ec == std::errc() && r.ptr == end && push(Json(d));
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (lone_surrogate(s, n))
            return false;
        return push(Json(std::string(s, n)));
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (lone_surrogate(s, n))
            return false;
        keys_.emplace_back(s, n);
        return true;
    }
    bool StartObject() { return true; }
    bool StartArray() { return true; }
    bool EndArray(rapidjson::SizeType n) {
        Json::array_t list;
        list.reserve(n);
        auto first = values_.end() - n;
        std::move(first, values_.end(), std::back_inserter(list));
        values_.erase(first, values_.end());
        return push(Json(std::move(list)));
    }
    bool EndObject(rapidjson::SizeType n);

    Json take() { return std::move(values_.back()); }

private:
    bool push(Json&& v) {
        values_.push_back(std::move(v));
        return true;
    }
    // RapidJSON lets a lone "\uDC00" through as the bytes ED B0 80, which are not
    // UTF-8; raw input of that form was refused before the parse.
    bool lone_surrogate(const char* s, size_t n) const {
        if (!escapes_low_)
            return false;
        for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\xED', n - (p - s))));) {
            if (++p < s + n && static_cast<unsigned char>(*p) >= 0xA0)
                return true;
        }
        return false;
    }

    bool escapes_low_;
    std::vector<Json> values_;
    std::vector<std::string> keys_;
};

bool escapes_low_surrogate(const std::string& text) {
    for (size_t at = text.find("\\u"); at != std::string::npos; at = text.find("\\u", at + 2)) {
        if (at + 3 < text.size() && (text[at + 2] == 'd' || text[at + 2] == 'D') &&
            std::strchr("cdefCDEF", text[at + 3]) && text[at + 3] != '\0')
            return true;
    }
    return false;
}

bool Builder::EndObject(rapidjson::SizeType n) {
    auto key = keys_.end() - n;
    auto value = values_.end() - n;
    Json::object_t members;
    members.reserve(n);
    // A repeated key keeps its first place and takes the last value, as Json::parse does.
    bool repeats = false;
    if (n > 1 && n <= 64) {
        // Keys are compared only where a cheap print of them (length, end and
        // middle bytes) matches an earlier key's.
        uint16_t print[64];
        for (size_t i = 0; i < n && !repeats; ++i) {
            const std::string& k = key[static_cast<ptrdiff_t>(i)];
            auto byte = [&](size_t at) { return k.empty() ? 0u : static_cast<unsigned char>(k[at]); };
            print[i] = static_cast<uint16_t>(k.size() * 40503u + byte(0) * 331u + byte(k.size() / 2) * 17u +
                                             byte(k.empty() ? 0 : k.size() - 1));
            for (size_t j = 0; j < i && !repeats; ++j)
                repeats = print[j] == print[i] && key[static_cast<ptrdiff_t>(j)] == k;
        }
    } else if (n > 64) {
        std::unordered_set<std::string_view> seen;
        for (auto a = key; a != keys_.end() && !repeats; ++a)
            repeats = !seen.insert(*a).second;
    }
    if (!repeats) {
        for (auto k = key; k != keys_.end(); ++k, ++value)
            members.emplace_back(std::move(*k), std::move(*value));
    } else {
        for (auto k = key; k != keys_.end(); ++k, ++value)
            members[std::move(*k)] = std::move(*value);
    }
    keys_.erase(key, keys_.end());
    values_.erase(values_.end() - n, values_.end());
    return push(Json(std::move(members)));
}

} // namespace

Json read_json(const std::string& text) {
    // RapidJSON reads up to a NUL: hand it the text only when it holds none.
    // Its own check of UTF-8 is slower than one pass over the whole text first, and
    // outside strings only ASCII is valid anyway.
    if (std::strlen(text.c_str()) == text.size() && is_utf8(text)) {
        Builder builder(escapes_low_surrogate(text));
        rapidjson::Reader reader;
        rapidjson::StringStream in(text.c_str());
        constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
        if (reader.Parse<flags>(in, builder) && in.Tell() == text.size())
            return builder.take();
    }
    // Anything it refuses gets Json::parse's own verdict and message.
    return Json::parse(text);
}

} // namespace tw
