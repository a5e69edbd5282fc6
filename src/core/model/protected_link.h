// The calendar link is a secret: the file holds it protected for the user account.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::string_view kProtectedPrefix = "protected:";

// The stored form of a plain link; nothing when protection failed.
std::optional<std::string> protect_link(std::string_view plain);

struct ReadLink {
    std::string plain; // what the program works with; empty when unreadable
    bool protected_form = false;
    bool readable = true;
};
// A stored value as read from the file: a protected value, or a plain link from
// a file older than the protection.
ReadLink read_link(std::string_view stored);

} // namespace tw
