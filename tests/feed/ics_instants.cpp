// Reads calendars from standard input and prints the instants of their
// occurrences, for comparisons with other readers. Each case is a line
// "<now as YYYYMMDDTHHMMSS> <days>" followed by a calendar up to END:VCALENDAR;
// each answer is one line of UTC seconds, or "ERROR <message>".
#include "feed/ics.h"

#include <iostream>
#include <string>

int main() {
    std::string header, line;
    while (std::getline(std::cin, header)) {
        if (header.empty())
            continue;
        auto now = tw::_ics_time(header.substr(0, 15), "");
        long long days = std::stoll(header.substr(16));
        std::string text;
        while (std::getline(std::cin, line)) {
            text += line + "\r\n";
            if (line.starts_with("END:VCALENDAR"))
                break;
        }
        try {
            std::string out;
            for (const auto& occ : tw::parse_ics(text, days, now->wall))
                out += std::to_string(occ.utc.time_since_epoch().count()) + " ";
            std::cout << out << "\n";
        } catch (const std::exception& e) {
            std::cout << "ERROR " << e.what() << "\n";
        }
    }
    return 0;
}
