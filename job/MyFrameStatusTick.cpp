// The status tick: the console's heartbeat, run on the UI thread for every status the poll thread
// accepted (code 100), and only while connected.
//
// In a fixed order: the status copied under the client's status lock; the held jog button's
// dead-man check (the pointer state); arc voltage, THC bits and the no-readings alert; the THC
// view; torch and probe inputs; the arc monitor; alarms and the link-lost and dropped-chord
// reports; positions (positionMutex); the executing segment
// (segMutex, through the id map only); the alarm stop; the pending commands and the recut; the
// move held for the torch; the running rule (segMutex); the job state; the event
// scripts; the display and the blinkers; the feed read-out; the log lines. Each lock is held for
// its step only, never two at once. The tick never waits: it sends packets only for an alarm, an
// arc trip, a jog whose button is up and the torch at a program run's end.
#include <wx/textctrl.h>

#include <ostream>

#include "core/DisplayUnits.h"
#include "core/LogChannels.h"
#include "job/AxisTriples.h"
#include "job/MyFrame.h"
#include "job/logic/StatusDerivation.h"
#include "link/StatusLog.h"
#include "ui/RoundedEntry.h"

namespace {

int StatusBit(bool value) {
    return value ? 1 : 0;
}

}  // namespace

void MyFrame::OnStatusReply() {
    ++statusTickDepth;
    const struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{statusTickDepth};
    if (session.closing.load() || !session.connected.load()) return;
    const StatusReply status = session.client.CachedStatus();
    const StatusFlags f = DecodeStatusFlags(status);
    CheckJogDeadMan();

    arcVoltage = status.Varc;
    thcActive = f.thcCorrecting;
    arcOk = f.arcOk;
    vdFresh = f.voltageFresh;
    const bool watched = (thcOutputOn || settings.arcMonitorEnabled) && settings.thcEnabled;
    vdAlert = NoReadingsAlert(watched, vdFresh, MonotonicMs(), vdMissingSinceMs);
    RefreshThcPanel();
    torchOn.exchange(f.torchOn);
    probeInput.exchange(f.probeInput);
    EvaluateArcMonitor(status, f.motionActive, f.queueEmpty);

    eStopInput = f.eStop;
    eStopLatched = f.eStopLatched;
    limitX = f.limitX;
    limitY = f.limitY;
    limitZ = f.limitZ;
    if (LinkLostBegins(f.linkLost, linkLostSeen)) {
        DiagLog.Write("LINK", "el firmware reporta LF_LINK_LOST: se paro solo por perdida de enlace");
        eventCode = EventAfterLinkLoss(eventCode, session.isRunning.load(), session.isPaused.load());
    }
    if (DroppedChordsRose(status.droppedChords, lastDroppedChords)) {
        DiagLog.WriteFormat(
            "DROP",
            "el controlador ha DESCARTADO cuerdas (total desde su arranque: %u). La geometria "
            "de este corte puede tener un salto.",
            unsigned{status.droppedChords});
    }

    {
        // An axis set that this status predates keeps its set value.
        const std::lock_guard lock(positionMutex);
        const std::uint32_t seq = status.header.sequenceId;
        machineX = HeldAxisPosition(axisSetHold, 0,
                                    AxisPositionMm(status.stepsX, axisStepsPerMm[0].load(), machineX), seq);
        machineY = HeldAxisPosition(axisSetHold, 1,
                                    AxisPositionMm(status.stepsY, axisStepsPerMm[1].load(), machineY), seq);
        machineZ = HeldAxisPosition(axisSetHold, 2,
                                    AxisPositionMm(status.stepsZ, axisStepsPerMm[2].load(), machineZ), seq);
    }
    machineA = APositionDeg(status.stepsA, controllerConfig.aStepsPerDeg);
    session.activeSeg.exchange(status.activeSeg);
    session.lastExecSeg.exchange(status.lastExecSeg);

    bool activeFound = false;
    std::int32_t activeLine = 0;
    std::int32_t activeCode = -1;
    {
        const std::lock_guard lock(session.segMutex);
        const auto hit = session.seqToIndex.find(status.activeSeg);
        if (hit != session.seqToIndex.end() && hit->second < session.segments.size()) {
            activeFound = true;
            activeLine = session.segments[hit->second].sourceIndex;
            activeCode = session.segments[hit->second].code;
        }
    }
    activeSegCode = activeFound ? activeCode : -1;
    if (activeFound) {
        const std::lock_guard lock(positionMutex);
        currentLine = activeLine;
    }

    const std::uint8_t alarms = AlarmBits(eStopInput, eStopLatched, limitX, limitY, limitZ, needsReset);
    if (AlarmStopDue(alarms, prevAlarmBits, session.stop.load())) AlarmStop();
    prevAlarmBits = alarms;

    PollPendingTransitions(status, f.motionActive, f.busy, f.queueEmpty, f.motionPaused);
    TickRecut(status, f.motionActive, f.queueEmpty);
    TickHeldMoves();

    RunningInputs running;
    ReadJobBuild(
        running, [this] { return planPending.load(); },
        [this] {
            const std::lock_guard lock(session.segMutex);
            return session.nextIndex < session.segments.size();
        });
    if (StepJogFinished(stepJogInFlight, f.motionActive, f.queueEmpty, status.header.sequenceId, stepJogSeq))
        stepJogInFlight = false;
    // A status asked after a paused step: from here on the status itself shows whether it moves.
    if (pausedStepSeq != 0 && SequenceIsNewer(status.header.sequenceId, pausedStepSeq)) pausedStepSeq = 0;
    running.stop = session.stop.load();
    running.stepJogInFlight = stepJogInFlight;
    running.motionActive = f.motionActive;
    running.queueEmpty = f.queueEmpty;
    running.stopPend = session.stopPend.load();
    running.recordsInFlight = session.RecordsInFlight() > 0;
    running.paused = session.isPaused.load();
    running.pausePend = session.pausePend.load();
    running.reversing = session.reverseRunning.load() || session.reverseAtStart.load();
    if (const std::optional<bool> isRunning = RunningRule(running)) session.isRunning.exchange(*isRunning);
    // Only now, with the position and the running flag of this status in place.
    positionExecSeg = status.lastExecSeg;

    LogFsmState();
    DetectScriptEvents();
    RefreshStatusUi();
    TickBlinkers();

    // Never while the operator types in it (the focus is on the entry's inner text control).
    if (feedEntry && wxWindow::FindFocus() != feedEntry->GetTextCtrl())
        ShowFeedValue(FeedDisplayValue(session.isRunning.load(), activeSegCode, axisMaxSpeedMmMin[0].load(),
                                       axisMaxSpeedMmMin[1].load(), status.feed, session.defaultFeed.load()));

    LogStatusLines(status, f.motionActive);
}

void MyFrame::AlarmStop() {
    // A plan still being computed is never installed; feeding, forward and reverse, ends before
    // the stop goes out: no batch may follow it.
    session.BumpJobGeneration();
    session.SendStopCommand(PacketType::StopMotion);
    // The stop ends a step on its way too: the next one starts from where the tool stands.
    ForgetStepJogTarget();
    // Before the outputs go off, so a macro cannot switch one back on after them.
    macroEngine.RequestAbort();
    SwitchAllOutputsOff();
    ArcLog.Write("ARC", "ALARMA (eStop/limite) -> torch OFF");
    session.feedEnable.exchange(false);
    session.stop.exchange(true);
    for (std::atomic<bool>* flag : {&session.isRunning, &session.isPaused, &session.reverseRunning})
        flag->exchange(false);
    ClearPendingCommands();
    session.ClearProgram();
    const std::lock_guard lock(positionMutex);
    currentLine = 0;
}

void MyFrame::EvaluateArcMonitor(const StatusReply& status, bool motionActive, bool queueEmpty) {
    // A job the session stopped (a failed send, records lost) runs no more, though this tick clears
    // isRunning only later: its torch went off on purpose, which is no arc loss to pause for.
    const bool running = session.isRunning.load() && !session.stop.load();
    if (!ArcMonitorActive(settings.arcMonitorEnabled, running, session.isPaused.load(),
                          session.pausePend.load(), session.macroRunning.load())) {
        arcMonitor.ResetRunningState();
        return;
    }
    const std::int64_t now = MonotonicMs();
    ArcSample sample;
    sample.nowMs = now;
    sample.torchOn = torchOn.load();
    sample.probeInput = probeInput.load();
    sample.vdFresh = vdFresh;
    sample.varc = arcVoltage;
    sample.vSet = controllerConfig.thcSetpointV;
    sample.maxVarcPct = static_cast<float>(settings.maxVarcPct);
    sample.lastM5Ms = lastM5Ms.load();
    sample.xSteps = status.stepsX;
    sample.ySteps = status.stepsY;
    sample.zSteps = status.stepsZ;
    const ArcStepResult result = arcMonitor.Step(sample);
    if (result.healthyTick) eventCode = JobEvent::None;
    if (result.trip != 0) {
        session.client.SendSetOut1(false);
        torchOn = false;
        eventCode = TripEvent(result.trip);
        // The same path as the operator's Pause.
        wxCommandEvent pause(wxEVT_BUTTON, 0);
        OnBtnPauseClicked(pause);
        RunEventScript(wxString::FromAscii(TripScriptName(result.trip)));
        CenterPreviewOnTool();
    }
    if (ArcLog.IsEnabled()) {
        static const std::int64_t firstLineMs = now;
        const auto since = [now](std::int64_t stamp) -> long long { return stamp != 0 ? now - stamp : 0; };
        ArcLog.WriteFormat(
            "ARC",
            "%lld\tarcOk=%d\trx=%d\tout1=%d\tseen=%d\tlostMs=%lld\tnoFireMs=%lld\tprobe=%d\tcoll=%d\t"
            "Varc=%.1fV\tpausePend=%d\tpaused=%d\tmotAct=%d\tqEmpty=%d%s",
            static_cast<long long>(now - firstLineMs), StatusBit(arcOk), StatusBit(vdFresh),
            StatusBit(torchOn.load()), StatusBit(arcMonitor.arcEstablished), since(arcMonitor.arcLostSinceMs),
            since(arcMonitor.noFireSinceMs), StatusBit(probeInput.load()),
            StatusBit(arcMonitor.collisionArmed), static_cast<double>(arcVoltage),
            StatusBit(session.pausePend.load()), StatusBit(session.isPaused.load()), StatusBit(motionActive),
            StatusBit(queueEmpty), result.trip != 0 ? "\tTRIP" : "");
    }
}

void MyFrame::LogFsmState() {
    JobFlags flags;
    flags.isRunning = session.isRunning.load();
    flags.stop = session.stop.load();
    flags.isPaused = session.isPaused.load();
    flags.pausePend = session.pausePend.load();
    flags.resumePend = session.resumePend.load();
    flags.stopPend = session.stopPend.load();
    flags.resetPend = session.resetPend.load();
    flags.reverseRunning = session.reverseRunning.load();
    const std::uint16_t bits = JobFlagBits(flags);
    const MotionState state = DeriveMotionState(flags);
    const int value = static_cast<int>(state);
    if (value != lastMotionState)
        DiagLog.WriteFormat("FSM", "%s -> %s", MotionStateName(lastMotionState), MotionStateName(state));
    if (state == MotionState::Incoherente && bits != lastFlagBits) {
        DiagLog.WriteFormat("FSM",
                            "combo FANTASMA: run=%d stop=%d paused=%d pausePend=%d resumePend=%d stopPend=%d "
                            "resetPend=%d reverse=%d",
                            StatusBit(flags.isRunning), StatusBit(flags.stop), StatusBit(flags.isPaused),
                            StatusBit(flags.pausePend), StatusBit(flags.resumePend),
                            StatusBit(flags.stopPend), StatusBit(flags.resetPend),
                            StatusBit(flags.reverseRunning));
    }
    lastMotionState = value;
    lastFlagBits = bits;
}

void MyFrame::LogStatusLines(const StatusReply& status, bool motionActive) {
    const bool running = session.isRunning.load();
    const bool fresh = status.ArcVoltageFresh();
    if (running) {
        DiagLog.WithOpenStream([&status](std::ostream& out) {
            static const std::int64_t firstLineMs = MonotonicMs();
            out << "[STATUS]\t" << (MonotonicMs() - firstLineMs) << '\t' << status.header.sequenceId << '\t'
                << status.stepsX << '\t' << status.stepsY << '\t' << status.stepsZ << '\t' << status.activeSeg
                << '\t' << status.lastExecSeg << '\t' << status.qFill << '\t' << unsigned{status.mf} << '\t'
                << status.feed << '\t' << status.Varc << '\t' << unsigned{status.thcFlags} << '\n';
        });
    } else if (fresh) {
        LogThcLine(status);
    }

    if (ArcLog.IsEnabled() && fresh) {
        bool found = false;
        double segmentFeed = 0;
        {
            const std::lock_guard lock(session.segMutex);
            const auto hit = session.seqToIndex.find(status.activeSeg);
            if (hit != session.seqToIndex.end() && hit->second < session.segments.size()) {
                found = true;
                segmentFeed = session.segments[hit->second].feed;
            }
        }
        const double commanded = CommandedFeedMmMin(found, segmentFeed, feedOverridePct);
        const int antiDive = AntiDiveMark(commanded, controllerConfig.thcAntiDivePct, status.feed);
        const float setpoint = controllerConfig.thcSetpointV;
        const int event = static_cast<int>(eventCode);
        ArcLog.WithOpenStream([&](std::ostream& out) {
            static const std::int64_t firstLineMs = MonotonicMs();
            out << "[THC]\t" << (MonotonicMs() - firstLineMs) << '\t' << status.Varc << '\t' << setpoint
                << '\t' << (status.Varc - setpoint) << '\t' << status.stepsZ << '\t'
                << StatusBit(status.ThcCorrecting()) << '\t' << StatusBit(status.ArcOk()) << '\t'
                << StatusBit(fresh) << '\t' << status.feed << '\t' << StatusBit(status.TorchOutputOn())
                << '\t' << event << '\t' << static_cast<long long>(commanded + 0.5) << '\t' << antiDive
                << '\n';
        });
    }

    UnderrunInputs underrun;
    underrun.running = running;
    underrun.paused = session.isPaused.load();
    underrun.stopPend = session.stopPend.load();
    underrun.resetPend = session.resetPend.load();
    underrun.motionActive = motionActive;
    underrun.qFill = status.qFill;
    {
        const std::lock_guard lock(session.segMutex);
        underrun.nextIndex = session.nextIndex;
        underrun.size = static_cast<std::uint32_t>(session.segments.size());
    }
    if (UnderrunBegins(underrun, underrunLogged)) {
        LogUnderrunLine(status.activeSeg, status.lastExecSeg, session.lastSentId.load(),
                        underrun.size - underrun.nextIndex, underrun.size, status.feed, motionActive);
    }
}

bool MyFrame::FindSegmentIndex(std::uint32_t wireId, std::uint32_t& index) {
    const auto hit = session.seqToIndex.find(wireId);
    if (hit != session.seqToIndex.end() && hit->second < session.segments.size()) {
        index = hit->second;
        return true;
    }
    // What a scan of the buffer from its end would find, through the session's index of sent ids.
    return session.FindSentSegment(wireId, index);
}
