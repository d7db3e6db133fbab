// The main window as the macro API's host, called from the macro's thread (the feed thread for an
// M-code macro, the macro thread otherwise). Until the host may move the machine, IsReady stays
// false: the API then refuses every move, probe and output before it reaches the board.
#include "core/DisplayUnits.h"
#include "job/MyFrame.h"

void MyFrame::GetPos(double& x, double& y, double& z) {
    const MachinePosition p = GetMachinePosition();
    x = p.x;
    y = p.y;
    z = p.z;
}

bool MyFrame::IsConnected() {
    return session.connected.load();
}

bool MyFrame::IsRunning() {
    return session.isRunning.load();
}

bool MyFrame::IsPaused() {
    return session.isPaused.load();
}

bool MyFrame::IsTorchOn() {
    return torchOn.load();
}

bool MyFrame::Probe() {
    return probeInput.load();
}

bool MyFrame::IsReady() {
    return false;
}

void MyFrame::SetTorch(bool) {}

std::uint32_t MyFrame::SendMove(double, double, double, double, double, double, double) {
    return 0;
}

std::uint32_t MyFrame::CompletedSeq() {
    return session.lastExecSeg.load();
}

bool MyFrame::StartProbe(int, int, double, double) {
    return false;
}

int MyFrame::GetProbeResult(double&, double&, double&) {
    return -1;
}

void MyFrame::SetAxisPosition(int, double) {}

double MyFrame::GetCutParam(int) {
    return 0.0;
}

std::string MyFrame::LengthText(double lengthMm, int decimals) {
    return (FormatLength(decimals, lengthMm) + wxT(" ") + UnitName()).utf8_string();
}

void MyFrame::MacroPromptStart(const std::string&) {}

int MyFrame::MacroPromptResult() {
    return 0;
}

void MyFrame::MacroPromptCancel() {}
