// The status display's decisions, free of the window: the looks of the Run, Pause, Reverse and
// Recut buttons, the program-complete rule, the banner's case and text, its history, and the THC
// view's texts.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "job/JobEvent.h"

// The job and input state one refresh reads.
struct JobView {
    bool connected = false;
    bool eStopInput = false;
    bool eStopLatched = false;
    bool limitX = false;
    bool limitY = false;
    bool limitZ = false;
    bool needsReset = false;
    bool isRunning = false;
    bool isPaused = false;
    bool stop = false;
    bool pausePend = false;
    bool resumePend = false;
    bool stopPend = false;
    bool resetPend = false;
    bool reverseRunning = false;
    // The board cut part of the path wrong: the pause may end only in a run from a line.
    bool resumeRefused = false;
};

bool AnyAlarm(const JobView& v);

// ---- buttons
// 3 reset (alarm), 2 cancel on red (paused or pausing), 4 cancel on green (reversing), 1 cancel
// blinking (running), 0 run.
std::int32_t RunButtonMode(const JobView& v);
wxString RunButtonLabelKey(std::int32_t mode);
// Pause: 0 disabled (also a pause whose resume is refused), 1 steady, 2 blinking (paused or
// pausing).
std::int32_t PauseButtonMode(const JobView& v);
wxString PauseButtonLabelKey(const JobView& v);
// Reverse: 0 disabled (also a pause whose resume is refused), 1 enabled, 2 blinking (reversing).
std::int32_t ReverseButtonMode(const JobView& v);
// Recut: 0 disabled, 1 enabled, 2 blinking (a recut runs).
std::int32_t RecutButtonMode(bool canRecut, std::int32_t recutPhase);

// ---- program complete
struct ProgramCompleteInputs {
    bool prevRunning = false;
    bool alarm = false;
    bool isRunning = false;
    bool isPaused = false;
    bool stop = false;
    bool reverseRunning = false;
    bool fromRev = false;
    std::int32_t recutPhase = 0;
    bool programEndSeen = false;  // M2 or M30 reached
    bool manualMoveSinceRun = false;
    std::int32_t lastSourceIndex = -1;  // of the buffer's last segment; -1 for an empty buffer
    std::int32_t currentLine = 0;
};
// The job just ended at the program's end: by M2/M30, or by the line rule (the current line has
// reached the last segment's line) while no manual move was made since Run. The completion is
// then due (latched), to be shown once StepCompletion says so.
bool ProgramCompleteDue(const ProgramCompleteInputs& in);

// A due completion, at each status: shown once the board ran the last record sent and shows the
// torch off with no torch command owing its effect (a lost record or torch command stops the job
// instead: success is never told while the torch may burn); dropped when a new job, a stop or an
// alarm comes first, or the machine runs or pauses again.
enum class CompletionStep { Wait, Show, Drop };
struct CompletionInputs {
    bool jobStands = false;  // the job generation it was latched in still stands, no stop, no alarm
    bool jobAgain = false;   // running, paused or reversing again
    bool allSentExecuted = true;
    bool torchSeenOff = true;
};
CompletionStep StepCompletion(const CompletionInputs& in);

// ---- banner
enum class BannerCase {
    EStop,              // "banner.estop", blinking
    EStopLatched,       // "banner.estop_latched", blinking
    Limit,              // "banner.limit" + the axes, blinking
    LinkFault,          // stopped or paused for a link fault: what happened, the line to run from
    Cancelled,          // "banner.cancelled_jog_allowed"
    Stopping,           // a stop is pending: the state machine's own text stays
    PauseNotConfirmed,  // "banner.pause_not_confirmed"
    Pausing,            // "banner.pausing"
    Resuming,           // "banner.resuming"
    Reversing,          // "REVERSE"
    Paused,             // "banner.paused_jog_allowed" and the event
    Running,            // "banner.running" (or the alert)
    Idle,               // "banner.idle" (or the alert), once a timed message has run out
};
struct BannerInputs {
    JobView job;
    bool pauseNotConfirmed = false;  // a pause pending longer than the confirmation time
    bool alertShows = false;         // the arc-voltage alert is shown
    bool vdAlert = false;
    JobEvent eventCode = JobEvent::None;
    std::int32_t runFromLine = -1;  // after a link fault: the line to run from; -1 unknown
};
BannerCase SelectBannerCase(const BannerInputs& in);
// The translated text of a case (empty for Stopping: the text is left as it is).
wxString BannerCaseText(BannerCase c, const BannerInputs& in);
// Whether a case blinks the banner in the alarm colours.
bool BannerCaseIsAlarm(BannerCase c);
// Whether a case shows a link fault: the operator must act (white on the alert red).
bool BannerCaseIsLinkFault(BannerCase c);

// The arc-voltage alert shows while it is raised, not acknowledged, and no alarm, stop or pause
// is shown instead.
bool VdAlertShows(bool vdAlert, bool thcOutputOn, bool acked, bool alarm, bool stop, bool isPaused);

// ---- banner history (the last 40 distinct texts, oldest first)
inline constexpr std::size_t kBannerHistoryMax = 40;
struct BannerHistory {
    std::vector<wxString> entries;
    wxString lastText;
    std::int32_t cursor = 0;  // entries back from the live banner; 0 = live
};
// A refresh saw the banner's text: a change is recorded and returns the cursor to the live text.
void NoteBannerText(BannerHistory& h, const wxString& text);
// "[k/n]  text" for a cursor above 0 with a history; otherwise the last live text.
wxString FormatBannerHistory(const BannerHistory& h, std::int32_t cursor);
// A wheel turn: back in time for a positive rotation (at most n - 1), towards the live text
// otherwise (not below 0).
std::int32_t StepBannerCursor(std::int32_t cursor, int rotation, std::size_t entries);
// The override text the banner shows for the history's cursor (empty: the live text).
wxString BannerOverrideText(const BannerHistory& h);

// ---- THC view
// "%.1f V   (%d%%)" with fresh readings, "--- V" without.
wxString ThcVoltageText(bool fresh, float arcVoltage, float setpointV);
// The percentage of the set point (0 for a set point of 1 V or less).
std::int32_t ThcPercent(float arcVoltage, float setpointV);
wxString ThcStatusText(bool fresh, bool thcActive, bool arcOk);

// ---- preview
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};
// What shows the preview's crosshair at the screen point (x, y) on a panel of width x height: the
// row and the column through it, `margin` pixels either side, across the panel; a point off the
// panel is kept just outside it. A point that is no number gives the whole panel.
std::vector<PixelRect> CrosshairStrips(double x, double y, int width, int height, int margin);
// The bands along the edges of a width x height panel that hold what is drawn near its edges: the
// top and the bottom `corner` pixels deep (the rounded corners with them), the left and the right
// `edge` pixels deep between those two. Bands are cut to the panel; a panel too small for them is
// one band.
std::vector<PixelRect> EdgeBands(int width, int height, int corner, int edge);
