// A new macro's first text, run as the console would run it: the torch codes switch the torch as
// they do without a macro file, every other name does nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macros/MacroEngine.h"
#include "macros/MacroFileNames.h"
#include "macros/NewMacroTemplate.h"
#include "tests/macros/FakeMacroHost.h"

namespace {

TEST(NewMacroTemplate, TorchCodesSwitchTheTorchAsWithoutAMacro) {
    const std::string eventLine =
        "-- (evento: durante un programa en marcha SOLO lectura; en idle puede actuar)\n";
    struct Case {
        const char* typed;
        std::vector<bool> torch;  // what the run asks the host for
        bool eventLine;
    };
    const Case cases[] = {
        {"M3", {true}, false},   {"M4", {true}, false}, {"M5", {false}, false},  {"m5.LUA", {false}, false},
        {"M100", {}, false},     {"M30", {}, false},    {"M35", {}, false},      {"M05", {}, false},
        {"events/M5", {}, true}, {"sub/M3", {}, false}, {"onConnect", {}, true}, {"onArcLost", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const NewMacroName name = ResolveNewMacroName(c.typed);
        ASSERT_EQ(name.status, NewMacroNameStatus::Ok);
        const std::string text = NewMacroTemplate(name);
        EXPECT_EQ(text.rfind("-- " + NewMacroRelativePath(name) + "\n-- API: Message(s)  print(...)\n", 0),
                  0u)
            << text;
        EXPECT_EQ(text.find(eventLine) != std::string::npos, c.eventLine) << text;

        FakeMacroHost host;
        MacroEngine engine;
        engine.SetHost(&host);
        std::string output;
        EXPECT_TRUE(engine.Run(text, output)) << output;
        EXPECT_EQ(host.torchSets, c.torch) << text;
    }
}

}  // namespace
