// The reader's filter as tables: one active key at a time, Escape always, a lost release
// repaired, modifiers skipped, pendant byte changes, and the releases an unplugged device owes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "job/logic/RemoteReaderFilter.h"

namespace {

// Feeds key events and pendant reports to the reader's filter one by one and compares what it lets
// through. The filter's memory is a single value owned by the caller and passed by reference: the
// active key for keyboards, the last byte for the pendant, with 0 meaning that nothing is held.
// Each call may change that value, so the order of the steps matters and both the emitted events
// and the final value are checked. What is physically held comes from a callback, which lets a
// test play out a lost release. The unplug tests start from a held key and expect its release
// once.
constexpr std::int32_t kRight = 0x27, kLeft = 0x25, kUp = 0x26, kEsc = 0x1B, kCtrl = 0x11, kShiftL = 0xA0;

// One keyboard event together with the answers the filter gets if it asks which keys are still
// held.
struct KeyStep {
    std::int32_t vk;
    bool down;
    std::set<std::int32_t> physicallyDown;  // what the keyboards hold when the filter asks
};

// A whole sequence and its combined result. An emit is written with the direction first, so
// {false, kRight} is the release of Right.
struct SequenceCase {
    const char* name;
    std::vector<KeyStep> steps;
    std::vector<RemoteKeyEmit> emits;
    // Shows a key still considered held at the end, which the emits alone would not make plain.
    std::int32_t finalActive;
};

class KeyboardSequences : public testing::TestWithParam<SequenceCase> {};

// The active key lives outside the loop, so each step is judged against what the earlier ones left
// behind.
TEST_P(KeyboardSequences, EmitWhatTheFilterLetsThrough) {
    const SequenceCase& c = GetParam();
    std::int32_t active = 0;
    std::vector<RemoteKeyEmit> emits;
    for (const KeyStep& step : c.steps) {
        RemoteKeyboardKey key;
        key.vk = step.vk;
        key.down = step.down;
        const RemoteReaderOutput out = FilterKeyboardKey(
            active, key, [&](std::int32_t vk) { return step.physicallyDown.count(vk) > 0; });
        // Swallowed and ignored keys must leave a log line too, otherwise a lost press could not
        // be traced afterwards.
        EXPECT_EQ(out.lines.size(), 1u) << "one line per key";
        emits.insert(emits.end(), out.emits.begin(), out.emits.end());
    }
    EXPECT_EQ(emits, c.emits);
    EXPECT_EQ(active, c.finalActive);
}

// A second key is judged by whether the active one is still physically held. If Right is held,
// Left is dropped, and so is its later release. If Right is no longer held, its release was lost:
// the filter emits Right up and then Left down, so three steps give four emits. Escape stands
// outside this: its repeats pass, its release does not, and Right stays active.
INSTANTIATE_TEST_SUITE_P(
    Filter, KeyboardSequences,
    testing::Values(
        SequenceCase{
            "HeldKeyRepeatsOnce",
            {{kRight, true, {}}, {kRight, true, {kRight}}, {kRight, true, {kRight}}, {kRight, false, {}}},
            {{true, kRight}, {false, kRight}},
            0},
        SequenceCase{"OtherKeyWhileHeldIsLost",
                     {{kRight, true, {}},
                      {kLeft, true, {kRight, kLeft}},
                      {kLeft, false, {kRight}},
                      {kRight, false, {}}},
                     {{true, kRight}, {false, kRight}},
                     0},
        SequenceCase{"LostReleaseRepairedByTheNextKey",
                     {{kRight, true, {}}, {kLeft, true, {kLeft}}, {kLeft, false, {}}},
                     {{true, kRight}, {false, kRight}, {true, kLeft}, {false, kLeft}},
                     0},
        SequenceCase{"LostReleaseThenTheSameKeyIsAutoRepeat",
                     {{kRight, true, {}}, {kRight, true, {kRight}}, {kRight, false, {}}},
                     {{true, kRight}, {false, kRight}},
                     0},
        SequenceCase{"EscapeAlwaysPassesAndKeepsTheActiveKey",
                     {{kRight, true, {}},
                      {kEsc, true, {kRight, kEsc}},
                      {kEsc, true, {kRight, kEsc}},
                      {kEsc, false, {kRight}}},
                     {{true, kRight}, {true, kEsc}, {true, kEsc}},
                     kRight},
        SequenceCase{"EscapeReleaseIsNotPassed", {{kEsc, true, {}}, {kEsc, false, {}}}, {{true, kEsc}}, 0},
        SequenceCase{"ModifiersAreSkipped",
                     {{kCtrl, true, {}},
                      {kUp, true, {kCtrl}},
                      {kUp, false, {kCtrl}},
                      {kCtrl, false, {}},
                      {kShiftL, true, {}}},
                     {{true, kUp}, {false, kUp}},
                     0},
        SequenceCase{"ReleaseOfAnotherKeyIsIgnored",
                     {{kRight, true, {}}, {kLeft, false, {kRight}}},
                     {{true, kRight}},
                     kRight}),
    [](const testing::TestParamInfo<SequenceCase>& param) { return std::string(param.param.name); });

// The steps share one active key and build on each other, so they cannot be reordered: Right
// becomes active, Left replaces it by repair, Up is lost against Left, and Left is released. Log
// texts are compared exactly.
TEST(KeyboardFilter, LinesNameWhatHappened) {
    std::int32_t active = 0;
    // Reports no key as held, so a second key arriving while another is active looks like a lost
    // release.
    const auto never = [](std::int32_t) { return false; };
    RemoteKeyboardKey right{kRight, true, 0x0002, 0x004D};
    EXPECT_EQ(FilterKeyboardKey(active, right, never).lines,
              std::vector<std::string>{
                  "RAW keydown VK=0x27 (39) flags=0x0002 makeCode=0x004D -> reenviada (teclaActiva=0)"});
    RemoteKeyboardKey left{kLeft, true, 0x0002, 0x004B};
    EXPECT_EQ(
        FilterKeyboardKey(active, left, never).lines,
        std::vector<std::string>{"RAW keydown VK=0x25 (37) -> DESATASCO: teclaActiva=0x27 ya no esta pulsada "
                                 "(KEY_UP perdido); se sintetiza el up y se acepta la nueva"});
    // Here the callback says the active key is still held, so the same situation ends with the new
    // key swallowed and Left (0x25) kept active.
    RemoteKeyboardKey up{kUp, true, 0x0002, 0x0048};
    EXPECT_EQ(FilterKeyboardKey(active, up, [](std::int32_t) { return true; }).lines,
              std::vector<std::string>{"RAW keydown VK=0x26 (38) flags=0x0002 -> TRAGADA (OTRA tecla ya "
                                       "activa -- PERDIDA: teclaActiva=0x25)"});
    RemoteKeyboardKey leftUp{kLeft, false, 0x0003, 0x004B};
    EXPECT_EQ(FilterKeyboardKey(active, leftUp, never).lines,
              std::vector<std::string>{
                  "RAW keyup   VK=0x25 (37) flags=0x0003 -> reenviada (coincide con teclaActiva)"});
    RemoteKeyboardKey esc{kEsc, true, 0, 0x0001};
    EXPECT_EQ(FilterKeyboardKey(active, esc, never).lines,
              std::vector<std::string>{
                  "RAW keydown VK=0x1B (27) flags=0x0000 makeCode=0x0001 -> ESCAPE (siempre reenviada)"});
    // A modifier is dropped before the active key matters, and its line shows neither flags nor
    // make code.
    RemoteKeyboardKey ctrl{kCtrl, false, 1, 0x1D};
    EXPECT_EQ(FilterKeyboardKey(active, ctrl, never).lines,
              std::vector<std::string>{
                  "RAW keyup VK=0x11 (17) -> IGNORADO (modificador; pasa la tecla real del combo)"});
}

// The second argument says whether the unplugged keyboard is the one that held the active key. If
// another keyboard goes, the key must stay active, because its own release can still arrive.
TEST(KeyboardFilter, AnUnpluggedKeyboardReleasesOnlyTheKeyItHeld) {
    std::int32_t active = kRight;
    RemoteReaderOutput other = ReleaseKeyOfUnpluggedKeyboard(active, false, "VID_046D&PID_C31C");
    EXPECT_TRUE(other.emits.empty());
    EXPECT_EQ(active, kRight);
    EXPECT_EQ(other.lines, std::vector<std::string>{"RAW aparato desconectado: VID_046D&PID_C31C"});
    RemoteReaderOutput holder = ReleaseKeyOfUnpluggedKeyboard(active, true, "VID_04D9&PID_1203");
    EXPECT_EQ(holder.emits, (std::vector<RemoteKeyEmit>{{false, kRight}}));
    EXPECT_EQ(active, 0);
    // The active key was cleared by the call before, so a repeated unplug owes nothing and no
    // second release is sent.
    RemoteReaderOutput idle = ReleaseKeyOfUnpluggedKeyboard(active, true, "VID_04D9&PID_1203");
    EXPECT_TRUE(idle.emits.empty());
}

// A report gives the present state, not an event, so presses and releases come from comparing its
// third byte with the last one. Going from 0x25 to 0x26 gives the release of 0xFF25 first and then
// the press of 0xFF26, and an equal byte gives nothing.
TEST(PendantFilter, ByteChangesAreReleasesAndPresses) {
    struct Case {
        std::vector<std::vector<std::uint8_t>> reports;
        std::vector<RemoteKeyEmit> emits;
        // The byte still held after the last report. A report too short to have a third byte must
        // not change it, or a held key would seem released.
        std::uint8_t last;
    };
    const Case cases[] = {
        {{{0x04, 0, 0x00}, {0x04, 0, 0x25}, {0x04, 0, 0x25}, {0x04, 0, 0x26}, {0x04, 0, 0x00}},
         {{true, 0xFF25}, {false, 0xFF25}, {true, 0xFF26}, {false, 0xFF26}},
         0},
        {{{0x04, 0x00}, {0x04}}, {}, 0},                            // too short: nothing
        {{{0x04, 0, 0x01, 0x02, 0x03}}, {{true, 0xFF01}}, 0x01},    // only the third byte counts
        {{{0x04, 0, 0xFF}, {0x04, 0x00}}, {{true, 0xFFFF}}, 0xFF},  // a short report keeps the held key
    };
    for (const Case& c : cases) {
        // Kept across the reports of one case and reset for the next, since each case starts with
        // no key held.
        std::uint8_t last = 0;
        std::vector<RemoteKeyEmit> emits;
        for (const auto& report : c.reports) {
            const RemoteReaderOutput out = FilterPendantReport(last, report);
            emits.insert(emits.end(), out.emits.begin(), out.emits.end());
        }
        EXPECT_EQ(emits, c.emits);
        EXPECT_EQ(last, c.last);
    }
    // Each byte is followed by a space, the last one too, so the expected text ends in a blank.
    EXPECT_EQ(HidReportDumpLine(std::vector<std::uint8_t>{0x04, 0x00, 0x25}),
              "XHC HID report len=3 : 04 00 25 ");
    EXPECT_EQ(HidReportDumpLine(std::vector<std::uint8_t>{}), "XHC HID report len=0 : ");
}

// The pendant can send no further report once it is gone, so the release has to be made from the
// stored byte: 0x26 gives 0xFF26 up. Clearing the byte is what makes the second call come back
// empty.
TEST(PendantFilter, AnUnpluggedPendantReleasesItsKey) {
    std::uint8_t last = 0x26;
    const RemoteReaderOutput out = ReleaseKeyOfUnpluggedPendant(last, true, "VID_10CE&PID_EB93");
    EXPECT_EQ(out.emits, (std::vector<RemoteKeyEmit>{{false, 0xFF26}}));
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(ReleaseKeyOfUnpluggedPendant(last, true, "VID_10CE&PID_EB93").emits.empty());
}

}  // namespace
