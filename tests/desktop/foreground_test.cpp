/*
 * Checks the order in which bring_forward drives a ForegroundSteps. A recording fake logs each
 * call by name and the whole log is compared, so a missing, extra or reordered step fails.
 */
#include "desktop/foreground.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

class Recorder final : public ForegroundSteps {
public:
    explicit Recorder(bool granted) : granted_(granted) {}
    void allow_activation() override { calls.push_back("allow"); }
    void raise_and_activate() override { calls.push_back("activate"); }
    bool is_foreground() override {
        // The question is logged as well, so the test pins it between the activation and the
        // flash.
        calls.push_back("ask");
        return granted_;
    }
    void flash_until_foreground() override { calls.push_back("flash"); }
    std::vector<std::string> calls;

private:
    bool granted_;
};

TEST(Foreground, ActivatesAndFlashesOnlyWhenTheSystemRefused) {
    struct Case {
        bool granted;
        std::vector<std::string> want;
    } cases[] = {
        {true, {"allow", "activate", "ask"}},
        {false, {"allow", "activate", "ask", "flash"}},
    };
    for (const auto& c : cases) {
        Recorder r(c.granted);
        bring_forward(r);
        EXPECT_EQ(r.calls, c.want) << "granted " << c.granted;
    }
}

} // namespace
} // namespace tw
