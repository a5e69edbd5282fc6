#include "model/json_read.h"

#include <rapidjson/reader.h>

#include <algorithm>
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
    bool Null() { return push(Json(nullptr)); }
    bool Bool(bool b) { return push(Json(b)); }
    bool Int(int i) { return push(Json(static_cast<Json::number_integer_t>(i))); }
    bool Uint(unsigned u) { return push(Json(static_cast<Json::number_unsigned_t>(u))); }
    bool Int64(int64_t i) { return push(Json(static_cast<Json::number_integer_t>(i))); }
    bool Uint64(uint64_t u) { return push(Json(static_cast<Json::number_unsigned_t>(u))); }
    bool Double(double d) { return push(Json(d)); }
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
    // UTF-8; raw input of that form is refused by its validation already.
    static bool lone_surrogate(const char* s, size_t n) {
        for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\xED', n - (p - s))));) {
            if (++p < s + n && static_cast<unsigned char>(*p) >= 0xA0)
                return true;
        }
        return false;
    }

    std::vector<Json> values_;
    std::vector<std::string> keys_;
};

bool Builder::EndObject(rapidjson::SizeType n) {
    auto key = keys_.end() - n;
    auto value = values_.end() - n;
    Json::object_t members;
    members.reserve(n);
    // A repeated key keeps its first place and takes the last value, as Json::parse does.
    bool repeats = false;
    if (n > 1 && n <= 16) {
        for (auto a = key; a != keys_.end() && !repeats; ++a)
            repeats = std::find(a + 1, keys_.end(), *a) != keys_.end();
    } else if (n > 16) {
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
    if (std::strlen(text.c_str()) == text.size()) {
        Builder builder;
        rapidjson::Reader reader;
        rapidjson::StringStream in(text.c_str());
        constexpr unsigned flags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag |
                                   rapidjson::kParseFullPrecisionFlag;
        if (reader.Parse<flags>(in, builder) && in.Tell() == text.size())
            return builder.take();
    }
    // Anything it refuses gets Json::parse's own verdict and message.
    return Json::parse(text);
}

} // namespace tw
