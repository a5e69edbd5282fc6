/*
 * Checks which source supplies the account, PC and display names, and in what order the fallbacks
 * follow. Environment variables are replaced for the length of a scope.
 */
#include "model/names.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::ScopedEnv;

TEST(Names, AccountNameSources) {
    ScopedEnv user("USER", "env-user");
    {
        ScopedEnv username("USERNAME", "  Ada  ");
        EXPECT_EQ(account_name(), "Ada");
    }
    {
        // A blank value counts as missing here: the login name comes next, and USER after it.
        ScopedEnv username("USERNAME", "   ");
        std::string login = platform::login_name();
        EXPECT_EQ(account_name(), login.empty() ? "env-user" : login);
    }
}

TEST(Names, PcNameSources) {
    {
        ScopedEnv pc("COMPUTERNAME", " DESK-1 ");
        EXPECT_EQ(pc_name(), "DESK-1");
    }
    {
        ScopedEnv pc("COMPUTERNAME", "   ");
        EXPECT_EQ(pc_name(), ""); // blanks are taken, then trimmed away
    }
    // No variable at all, unlike the blank one above, moves on to the node name and then to "PC".
    ScopedEnv pc("COMPUTERNAME", std::nullopt);
    std::string node = platform::node_name();
    EXPECT_EQ(pc_name(), node.empty() ? "PC" : node);
}

TEST(Names, DisplayNameByMode) {
    ScopedEnv username("USERNAME", "Ada");
    ScopedEnv pc("COMPUTERNAME", "DESK-1");
    // An empty or non-text custom name and an unknown mode all fall back to the account name.
    const std::pair<Json, const char*> cases[] = {
        {Json::object(), "Ada"},
        {{{"name_mode", "account"}, {"user", "Bob"}}, "Ada"},
        {{{"name_mode", "pc"}}, "DESK-1"},
        {{{"name_mode", "custom"}, {"user", "  Bob Smith "}}, "Bob Smith"},
        {{{"name_mode", "custom"}, {"user", ""}}, "Ada"},
        {{{"name_mode", "custom"}, {"user", 42}}, "Ada"},
        {{{"name_mode", "weird"}}, "Ada"},
    };
    for (const auto& [settings, want] : cases)
        EXPECT_EQ(display_name(settings), want) << settings.dump();
}

} // namespace
} // namespace tw
