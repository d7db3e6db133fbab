/*
 * Turns raw key changes and pendant reports into press and release events, in order, with the log
 * lines that explain each decision. The state belongs to the caller: the active key and the last
 * pendant byte come in by reference, and 0 means none is held. The filter functions update that
 * state as keys go down and up. The unplug functions clear it when the device holding the key
 * disappears, so a held key is still released.
 */
#include "job/logic/RemoteReaderFilter.h"

#include "core/PrintfText.h"
#include "job/logic/RemoteKeyCodes.h"

void RemoteReaderOutput::Append(RemoteReaderOutput&& other) {
    // The events of `other` go after those already here, which keeps emission order. Its strings
    // are moved out, so its lines should not be read afterwards.
    emits.insert(emits.end(), other.emits.begin(), other.emits.end());
    for (std::string& line : other.lines) lines.push_back(std::move(line));
}

bool IsModifierVk(std::int32_t vk) {
    return (vk >= 0x10 && vk <= 0x12) || (vk >= 0xA0 && vk <= 0xA5) || vk == 0x5B || vk == 0x5C;
}

RemoteReaderOutput FilterKeyboardKey(std::int32_t& teclaActiva, const RemoteKeyboardKey& key,
                                     const std::function<bool(std::int32_t)>& stillDown) {
    RemoteReaderOutput out;
    const unsigned vk = static_cast<unsigned>(key.vk);
    const unsigned active = static_cast<unsigned>(teclaActiva);
    // Modifiers leave before the state is touched: with Ctrl plus an arrow, the arrow becomes the
    // active key and Ctrl never blocks it.
    if (IsModifierVk(key.vk)) {
        out.lines.push_back(
            PrintfText("RAW %s VK=0x%02X (%u) -> IGNORADO (modificador; pasa la tecla real del combo)",
                       key.down ? "keydown" : "keyup", vk, vk));
        return out;
    }
    if (!key.down) {
        // A key whose press was swallowed must not send a release. With 0x25 active, the up of
        // 0x27 is only logged and 0x25 stays active.
        if (key.vk == teclaActiva) {
            out.lines.push_back(
                PrintfText("RAW keyup   VK=0x%02X (%u) flags=0x%04X -> reenviada (coincide con teclaActiva)",
                           vk, vk, key.flags));
            teclaActiva = 0;
            out.emits.push_back({false, key.vk});
        } else {
            out.lines.push_back(PrintfText(
                "RAW keyup   VK=0x%02X (%u) flags=0x%04X -> IGNORADA (teclaActiva=0x%02X, no coincide)", vk,
                vk, key.flags, active));
        }
        return out;
    }
    // Tested before the active key, so Escape passes while another key is held. It is not stored
    // in `teclaActiva`, so each repeat emits a press again and its own release ends in the ignored
    // branch above.
    if (key.vk == kVkEscape) {
        out.lines.push_back(PrintfText(
            "RAW keydown VK=0x%02X (%u) flags=0x%04X makeCode=0x%04X -> ESCAPE (siempre reenviada)", vk, vk,
            key.flags, key.makeCode));
        out.emits.push_back({true, key.vk});
        return out;
    }
    if (teclaActiva == 0) {
        out.lines.push_back(
            PrintfText("RAW keydown VK=0x%02X (%u) flags=0x%04X makeCode=0x%04X -> reenviada (teclaActiva=0)",
                       vk, vk, key.flags, key.makeCode));
        teclaActiva = key.vk;
        out.emits.push_back({true, key.vk});
        return out;
    }
    // The first test spares auto-repeats the `stillDown` call. With 0x25 active but no longer
    // held, a down of 0x27 emits up 0x25, then down 0x27. The release has to be queued before
    // `teclaActiva` is overwritten.
    if (key.vk != teclaActiva && !stillDown(teclaActiva)) {
        out.lines.push_back(
            PrintfText("RAW keydown VK=0x%02X (%u) -> DESATASCO: teclaActiva=0x%02X ya no esta pulsada "
                       "(KEY_UP perdido); se sintetiza el up y se acepta la nueva",
                       vk, vk, active));
        out.emits.push_back({false, teclaActiva});
        teclaActiva = key.vk;
        out.emits.push_back({true, key.vk});
        return out;
    }
    // A swallowed key is not remembered. Once the active key is released, the next keydown of the
    // other one, a repeat included, is accepted.
    out.lines.push_back(PrintfText(
        "RAW keydown VK=0x%02X (%u) flags=0x%04X -> TRAGADA (%s: teclaActiva=0x%02X)", vk, vk, key.flags,
        key.vk == teclaActiva ? "auto-repeat de la MISMA tecla" : "OTRA tecla ya activa -- PERDIDA", active));
    return out;
}

RemoteReaderOutput FilterPendantReport(std::uint8_t& lastPendantCode, std::span<const std::uint8_t> report) {
    RemoteReaderOutput out;
    if (report.size() < 3) return out;
    const std::uint8_t code = report[2];
    if (code == lastPendantCode) return out;
    // Release comes before press, so two pendant keys never overlap: byte 4 followed by 5 emits up
    // 0xFF04, then down 0xFF05.
    if (lastPendantCode != 0) out.emits.push_back({false, kPendantEventBase + lastPendantCode});
    if (code != 0) out.emits.push_back({true, kPendantEventBase + code});
    lastPendantCode = code;
    return out;
}

std::string HidReportDumpLine(std::span<const std::uint8_t> report) {
    std::string bytes;
    for (const std::uint8_t b : report) bytes += PrintfText("%02X ", b);
    return PrintfText("XHC HID report len=%u : %s", static_cast<unsigned>(report.size()), bytes.c_str());
}

RemoteReaderOutput ReleaseKeyOfUnpluggedKeyboard(std::int32_t& teclaActiva, bool heldActiveKey,
                                                 const std::string& label) {
    RemoteReaderOutput out;
    // `teclaActiva` is left alone when this keyboard did not hold it, because the key may be down
    // on another one.
    if (!heldActiveKey || teclaActiva == 0) {
        out.lines.push_back(PrintfText("RAW aparato desconectado: %s", label.c_str()));
        return out;
    }
    out.lines.push_back(PrintfText("RAW aparato desconectado: %s -> se sintetiza el up de teclaActiva=0x%02X",
                                   label.c_str(), static_cast<unsigned>(teclaActiva)));
    out.emits.push_back({false, teclaActiva});
    teclaActiva = 0;
    return out;
}

RemoteReaderOutput ReleaseKeyOfUnpluggedPendant(std::uint8_t& lastPendantCode, bool heldKey,
                                                const std::string& label) {
    RemoteReaderOutput out;
    if (!heldKey || lastPendantCode == 0) {
        out.lines.push_back(PrintfText("XHC desconectado: %s", label.c_str()));
        return out;
    }
    // Computed before the byte is cleared, since both the log line and the release need it.
    const std::int32_t code = kPendantEventBase + lastPendantCode;
    out.lines.push_back(PrintfText("XHC desconectado: %s -> se sintetiza el up de 0x%04X", label.c_str(),
                                   static_cast<unsigned>(code)));
    out.emits.push_back({false, code});
    lastPendantCode = 0;
    return out;
}

std::string NewDeviceLine(const std::string& label) {
    return PrintfText("RAW aparato nuevo: %s", label.c_str());
}

std::string ResyncLine(const std::string& label) {
    return PrintfText("RAW SYN_DROPPED en %s: se perdieron eventos; estado de las teclas releido",
                      label.c_str());
}
