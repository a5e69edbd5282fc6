// Alarm and Note records are JSON objects held as they are in the file: keys keep
// their order and unknown keys survive. These readers treat a value of the wrong
// type as unreadable, never as an error.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tw {

using Json = nlohmann::ordered_json;

// The text value of key, or nothing when missing, null or not a text.
std::optional<std::string> text_of(const Json& rec, std::string_view key);
// The text value of key, or fallback.
std::string text_or(const Json& rec, std::string_view key, std::string_view fallback = {});
// The boolean value of key, or fallback when missing or not a boolean.
bool flag_of(const Json& rec, std::string_view key, bool fallback);
// The integer value of key (a whole-valued number counts), or nothing.
std::optional<long long> int_of(const Json& rec, std::string_view key);
// True when key holds a non-empty text ("set" in the rules' sense).
bool is_set(const Json& rec, std::string_view key);

// Records live in separate allocations, so a pass over a list is bound by memory
// latency: called for record i of the pass, this asks for the records ahead of it.
inline void prefetch_ahead(const Json::array_t& list, size_t i) {
    if (i + 8 < list.size())
        if (const auto* o = list[i + 8].get_ptr<const Json::object_t*>())
            __builtin_prefetch(o);
    if (i + 4 < list.size())
        if (const auto* o = list[i + 4].get_ptr<const Json::object_t*>(); o && !o->empty())
            for (size_t b = 0; b < o->size() * sizeof(*o->data()); b += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(o->data()) + b);
}

// A fresh random id: the first n hex digits of a version 4 UUID.
std::string random_id(size_t n);

} // namespace tw
