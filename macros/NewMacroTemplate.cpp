#include "macros/NewMacroTemplate.h"

#include <cctype>

namespace {

std::string LowerCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The torch code whose macro the file becomes, 0 for any other. M-code macros live in the macro
// folder itself and are found whatever their letter case.
int TorchCode(const NewMacroName& name) {
    if (!name.folders.empty()) return 0;
    const std::string file = LowerCased(name.fileName);
    for (const int code : {3, 4, 5})
        if (file == "m" + std::to_string(code) + ".lua") return code;
    return 0;
}

}  // namespace

std::string NewMacroTemplate(const NewMacroName& name) {
    std::string text = "-- " + NewMacroRelativePath(name) + "\n";
    text += "-- API: Message(s)  print(...)\n";
    text += "--      x,y,z = GetPos()   IsConnected() IsRunning() IsPaused() IsTorchOn() Probe()\n";
    text += "--      SetTorch(on)   MoveTo{x=,y=,z=,feed=}   Sleep(ms)   WaitProbe(ms)\n";
    if (name.isEvent)
        text += "-- (evento: durante un programa en marcha SOLO lectura; en idle puede actuar)\n";
    text += "\n";
    // Once this file exists the console's own switch no longer runs: an M5 that did nothing would
    // leave the torch lit over the rapids.
    switch (TorchCode(name)) {
        case 3:
        case 4:
            text += "SetTorch(true)   -- como sin macro: enciende la antorcha\n";
            break;
        case 5:
            text += "SetTorch(false)  -- como sin macro: apaga la antorcha\n";
            break;
        default:
            break;
    }
    return text;
}
