#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macros/MacroFileNames.h"

namespace {

struct NameCase {
    const char* typed;
    NewMacroNameStatus status;
    const char* relative;  // with '/' between the parts; empty unless Ok
    bool isEvent;
};

class NewMacroNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(NewMacroNames, BecomeTheirPlaceInTheMacroFolder) {
    const NameCase& c = GetParam();
    const NewMacroName name = ResolveNewMacroName(c.typed);
    EXPECT_EQ(name.status, c.status);
    if (c.status != NewMacroNameStatus::Ok) return;
    EXPECT_EQ(NewMacroRelativePath(name), c.relative);
    EXPECT_EQ(name.isEvent, c.isEvent);
}

constexpr auto Ok = NewMacroNameStatus::Ok;
constexpr auto Refused = NewMacroNameStatus::Refused;
constexpr auto Empty = NewMacroNameStatus::Empty;

INSTANTIATE_TEST_SUITE_P(
    Table, NewMacroNames,
    ::testing::Values(
        // M-codes and the ".lua" test, which ignores case
        NameCase{"M100", Ok, "M100.lua", false}, NameCase{"  M100.LUA \t", Ok, "M100.LUA", false},
        // the status events go into "events", in the spelling the event lookup uses
        NameCase{"onProgramEnd", Ok, "events/onProgramEnd.lua", true},
        NameCase{"onconnect", Ok, "events/onConnect.lua", true},
        NameCase{"ONPROBETRIP.lua", Ok, "events/onProbeTrip.lua", true},
        NameCase{"events/onconnect", Ok, "events/onConnect.lua", true},
        // arc-fault events stay in the macro folder itself, without the event line
        NameCase{"onArcLost", Ok, "onArcLost.lua", false},
        NameCase{"onarcnofire", Ok, "onArcNoFire.lua", false},
        // sub-folders
        NameCase{"events/foo", Ok, "events/foo.lua", true}, NameCase{"sub/bar", Ok, "sub/bar.lua", false},
        NameCase{"a/b/events/x", Ok, "a/b/events/x.lua", true},
        NameCase{"sub/onconnect", Ok, "sub/onconnect.lua", false},
        // nothing typed
        NameCase{"", Empty, "", false}, NameCase{"   ", Empty, "", false},
        // out of the folder, absolute, misnamed or hidden
        NameCase{"../M100", Refused, "", false}, NameCase{"events/../../x", Refused, "", false},
        NameCase{"..", Refused, "", false}, NameCase{"/etc/x", Refused, "", false},
        NameCase{"events\\onConnect", Refused, "", false}, NameCase{"events/", Refused, "", false},
        NameCase{"sub//bar", Refused, "", false}, NameCase{".hidden", Refused, "", false},
        NameCase{".lua", Refused, "", false}, NameCase{"sub/.x/y", Refused, "", false}));

}  // namespace
