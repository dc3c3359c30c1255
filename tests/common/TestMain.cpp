/*
 * Runs gtest over the whole binary. When started as `--child <name>`, it instead runs the entry
 * registered under that name and returns its result; an unknown name returns 2.
 */
#include "tests/common/TestMain.h"

#include "framework/widgets/Application.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The map is a function-local static, so registrations made from other files' static initialisers
// find it built, whatever the initialisation order.
std::map<std::string, TChildMain>& ChildEntries()
{
    static std::map<std::string, TChildMain> entries;
    return entries;
}

} // namespace

bool RegisterChildMain(const char* name, TChildMain entry)
{
    ChildEntries()[name] = std::move(entry);
    return true;
}

int main(int argc, char** argv)
{
    // Widget tests need no display; set before the application exists.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        const auto entry = ChildEntries().find(argv[2]);
        if (entry == ChildEntries().end())
            return 2;
        return entry->second(QCoreApplication::arguments().mid(3));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
