/*
 * Saves by editing a copy and swapping it in. SaveSettingsFile copies settings.ini to the
 * temporary file, WriteSettingsKeys sets the keys in memory, Flush puts them in the temporary
 * file, and ReplaceSettingsFileWithTemp renames it over the original. Starting from a copy is what
 * keeps keys this code does not name. A step that fails returns before the rename, and the failure
 * ends in a single warning.
 */
#include "core/SettingsSave.h"

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <array>
#include <charconv>
#include <cstdint>

#include "core/LogChannels.h"
#include "core/SettingsFile.h"
#include "core/UiTexts.h"
#include "link/Ipv4Text.h"
#include "platform/FileSync.h"

namespace {

// Whatever the file holds under these groups is dropped at each save, so a new setting kept there
// would be lost unless the snapshot writes it back.
constexpr std::array<const wxChar*, 11> kLegacyGroups = {
    wxT("/Axis1"),       wxT("/Axis2"),       wxT("/Axis3"),      wxT("/Axis4"),
    wxT("/HeadOffset"),  wxT("/HeadOutput"),  wxT("/ThcOutput"),  wxT("/HeightSensorInput"),
    wxT("/XLimitInput"), wxT("/YLimitInput"), wxT("/ZLimitInput")};

// "%g": six significant digits, point as separator, whatever the process locale.
wxString GeneralText(double value) {
    char text[32];
    // 32 bytes hold the longest six-digit form, such as "-1.23457e-308", so the error code needs
    // no test. Larger numbers are rounded: 1234567 is stored as "1.23457e+06" and loads as
    // 1234570.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return wxString::FromAscii(text, static_cast<std::size_t>(result.ptr - text));
}

// Fixes the stored form for each kind of value, so the calls below give just key and value. It
// keeps a reference, so the settings object must outlive it.
class KeyWriter {
public:
    explicit KeyWriter(wxConfigBase& settings) : settings_(settings) {}
    void Double(const wxChar* key, double value) { settings_.Write(key, GeneralText(value)); }
    void Integer(const wxChar* key, long value) { settings_.Write(key, value); }
    // Written as the number 1 or 0 because ReadBool parses flags as integers.
    void Flag(const wxChar* key, bool value) { settings_.Write(key, value ? 1L : 0L); }
    void Text(const wxChar* key, const wxString& value) { settings_.Write(key, value); }
    // The true also removes the group when its last entry goes, so a "/Spindle" holding just its
    // three old keys disappears with them.
    void Delete(const wxChar* key) { settings_.DeleteEntry(key, true); }

private:
    wxConfigBase& settings_;
};

void WarnWriteFailed() {
    WarnAndLog(Tr(wxT("log.ini_write_failed")));
}

}  // namespace

// Changes the settings object in memory; the caller has to flush it, as objects from
// OpenSettingsFile do not save themselves.
void WriteSettingsKeys(wxConfigBase& settings, const SettingsSnapshot& snapshot) {
    const SettingsMirror& m = snapshot.mirror;
    const ControllerConfig& c = snapshot.config;
    for (const wxChar* group : kLegacyGroups) settings.DeleteGroup(group);

    KeyWriter w(settings);
    w.Text(wxT("/General/Language"), LanguageCode(snapshot.languageAndUnits.language));
    w.Text(wxT("/General/Units"), snapshot.languageAndUnits.inches ? wxT("in") : wxT("mm"));
    // An unset address or port is not written, so the one in the file stays.
    if (c.ipAddress != 0 && c.port != 0) {
        // Address and port are written as a pair: a valid address with port 0 writes neither, so
        // the file cannot end up with a new address beside an old port.
        w.Text(wxT("/Connectivity/IP"), wxString::FromAscii(IpToText(c.ipAddress).c_str()));
        w.Integer(wxT("/Connectivity/Port"), c.port);
    }
    w.Double(wxT("/Motion/XStepsPerMm"), c.xStepsPerMm);
    w.Double(wxT("/Motion/YStepsPerMm"), c.yStepsPerMm);
    w.Double(wxT("/Motion/ZStepsPerMm"), c.zStepsPerMm);
    w.Double(wxT("/Motion/XMaxSpeedMmMin"), c.xMaxSpeedMmMin);
    w.Double(wxT("/Motion/YMaxSpeedMmMin"), c.yMaxSpeedMmMin);
    w.Double(wxT("/Motion/ZMaxSpeedMmMin"), c.zMaxSpeedMmMin);
    w.Double(wxT("/Motion/XMaxAccelMmS2"), c.xMaxAccelMmS2);
    w.Double(wxT("/Motion/YMaxAccelMmS2"), c.yMaxAccelMmS2);
    w.Double(wxT("/Motion/ZMaxAccelMmS2"), c.zMaxAccelMmS2);
    w.Integer(wxT("/Motion/XDirInverted"), c.xDirInverted);
    w.Integer(wxT("/Motion/YDirInverted"), c.yDirInverted);
    w.Integer(wxT("/Motion/ZDirInverted"), c.zDirInverted);
    w.Integer(wxT("/Motion/ASlaveOf"), c.aSlaveOf);
    w.Integer(wxT("/Motion/ASlaveDirInverted"), c.aSlaveDirInverted);
    w.Double(wxT("/Motion/AStepsPerDeg"), c.aStepsPerDeg);
    w.Double(wxT("/Motion/AMaxSpeedDegMin"), c.aMaxSpeedDegMin);
    w.Double(wxT("/Motion/AMaxAccelDegS2"), c.aMaxAccelDegS2);
    w.Double(wxT("/Motion/JunctionDeviationMm"), m.junctionDeviationMm);
    w.Flag(wxT("/Motion/SCurveEnabled"), m.sCurveEnabled);
    w.Double(wxT("/Motion/JerkMaxMmS3"), m.jerkMaxMmS3);
    w.Double(wxT("/Motion/SafeZMm"), m.safeZMm);
    // This field and the next three are atomics, read one at a time: no value is torn, but a
    // change made during the save may reach some of them and not others.
    w.Double(wxT("/Torch/OffDelayS"), m.torchOffDelayS);
    w.Double(wxT("/Torch/PierceHeightMm"), m.pierceHeightMm);
    w.Double(wxT("/Torch/OffsetMm"), m.torchOffsetMm);
    w.Double(wxT("/Torch/TimeS"), m.torchTimeS);
    w.Double(wxT("/Torch/RecutMarginMm"), m.recutMarginMm);
    w.Flag(wxT("/Safety/M3TouchOff"), m.m3TouchOff);
    w.Flag(wxT("/ArcMonitor/Enabled"), m.arcMonitorEnabled);
    w.Flag(wxT("/THC/Enabled"), m.thcEnabled);
    w.Double(wxT("/THC/SetpointV"), c.thcSetpointV);
    w.Double(wxT("/THC/DeadbandV"), c.thcDeadbandV);
    w.Double(wxT("/THC/KpMmSPerV"), c.thcKpMmSPerV);
    w.Double(wxT("/THC/ZMaxSpeedMmS"), c.thcZMaxSpeedMmS);
    w.Double(wxT("/THC/ZMinSpeedMmS"), c.thcZMinSpeedMmS);
    w.Double(wxT("/THC/ZLimitMm"), c.thcZLimitMm);
    w.Double(wxT("/THC/DivFactor"), c.thcDivFactor);
    w.Integer(wxT("/THC/AntiDivePct"), c.thcAntiDivePct);
    w.Integer(wxT("/THC/PierceDelayMs"), c.thcPierceDelayMs);
    w.Integer(wxT("/ArcMonitor/MaxVarcPct"), m.maxVarcPct);
    w.Delete(wxT("/Spindle/MaxRpm"));
    w.Delete(wxT("/Spindle/HzToRpm"));
    w.Delete(wxT("/Spindle/DwellMs"));
    // The pierce delay is written under "/THC/PierceDelayMs" above, so the key in this group goes.
    w.Delete(wxT("/Torch/PierceDelayMs"));
    w.Integer(wxT("/Safety/EStopEnabled"), c.eStopEnabled);
    w.Integer(wxT("/Safety/EStopInverted"), c.eStopInverted);
    // One pair of limit keys is written, taken from the X fields; the separate X and Z keys are
    // deleted further down.
    w.Integer(wxT("/Safety/LimitsEnabled"), c.xLimitEnabled);
    w.Integer(wxT("/Safety/LimitsInverted"), c.xLimitInverted);
    w.Integer(wxT("/Safety/ProbeEnabled"), c.probeEnabled);
    w.Integer(wxT("/Safety/ProbeInverted"), c.probeInverted);
    w.Integer(wxT("/Safety/ArcOkEnabled"), c.arcOkEnabled);
    w.Integer(wxT("/Safety/ArcOkInverted"), c.arcOkInverted);
    w.Integer(wxT("/Outputs/Out1Inverted"), c.out1Inverted);
    w.Integer(wxT("/Safety/LimitDebounceMs"), c.limitDebounceMs);
    w.Delete(wxT("/Safety/XLimitEnabled"));
    w.Delete(wxT("/Safety/XLimitInverted"));
    w.Delete(wxT("/Safety/ZLimitEnabled"));
    w.Delete(wxT("/Safety/ZLimitInverted"));
    for (const JogBindingRow& row : kJogBindingRows) w.Integer(row.settingsKey, m.jogKeys.*row.boundKey);
    w.Integer(wxT("/Jogging/RemoteType"), m.remoteType);
    w.Text(wxT("/Jogging/RemoteDevice"), m.learnedRemoteDevice);
}

bool ReplaceSettingsFileWithTemp() {
    const std::string temp = wxString(kSettingsTempFileName).utf8_string();
    // The content must be on disk before the rename. In the other order a power cut could leave
    // settings.ini naming a file whose data was never written.
    if (!SyncFileToDisk(temp)) return false;
    if (!RenameReplacing(temp, wxString(kSettingsFileName).utf8_string())) return false;
    // Makes the rename itself last through a power cut. The new file is already in place by now,
    // so the result is true whatever this call achieves.
    SyncFolderToDisk(".");
    return true;
}

bool SaveSettingsFile(const SettingsSnapshot& snapshot) {
    const auto write = [&] {
        // The toolkit's own error boxes stay quiet: the one warning below reports the failure.
        wxLogNull quiet;
        if (wxFileExists(kSettingsFileName)) {
            // The true lets the copy overwrite a temporary file left by an earlier failed save.
            if (!wxCopyFile(kSettingsFileName, kSettingsTempFileName, true)) return false;
        } else if (wxFileExists(kSettingsTempFileName)) {
            // A stale copy of an earlier failed save must not become the new file.
            if (!wxRemoveFile(kSettingsTempFileName)) return false;
        }
        {
            const std::unique_ptr<wxFileConfig> settings = OpenSettingsFile(kSettingsTempFileName);
            WriteSettingsKeys(*settings, snapshot);
            // This is where the keys reach the temporary file; on a failure the rename is never
            // tried.
            if (!settings->Flush()) return false;
        }
        return ReplaceSettingsFileWithTemp();
    };
    if (write()) return true;
    // Comes after write() has returned and its wxLogNull is gone; inside the lambda this warning
    // would be silenced too.
    WarnWriteFailed();
    return false;
}
