// Finds the UI text keys that source files use: string literals passed to the text functions
// (Tr, TrFormat, SetLabelFromKey, SetLabelIfChanged, ShowMessageKey) and any literal elsewhere
// (tables of keys, ternaries) that looks like a key of a known area ("button.run").
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

struct KeyUse {
    std::string key;
    std::string file;
    int line = 0;
    bool formatted = false;  // the key of a TrFormat or SetLabelIfChanged call
};

// Lower case, dotted: "banner.running", "dialog.units_saved.caption"; file names are not keys.
bool LooksLikeUiKey(const std::string& literal);

// knownAreas: first components ("button", "banner", ...) whose literals count anywhere.
std::vector<KeyUse> ScanSourceText(const std::string& source, const std::string& file,
                                   const std::set<std::string>& knownAreas);

// Every .cpp/.h/.hpp/.cc under root, except tests, resources, build folders and hidden ones.
std::vector<KeyUse> ScanSourceTree(const std::filesystem::path& root,
                                   const std::set<std::string>& knownAreas);

}  // namespace testsupport
