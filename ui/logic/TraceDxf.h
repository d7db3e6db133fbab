// The DXF drawing of a traced path: a DXF R12 text file (version "AC1009") holding one open 2D
// polyline on layer "0" (colour 7, line type CONTINUOUS), in millimetres. Window-free.
#pragma once

#include <string>
#include <vector>

#include "ui/logic/PreviewPaths.h"

// The file's text; numbers fixed-point with four decimals.
std::string TraceDxfText(const std::vector<PreviewPoint>& points);

// Writes the text as the whole file at path (UTF-8), replacing it only once it is complete. False,
// without a file, for fewer than two points; false, with an old file as it was, when the file
// cannot be written.
bool WriteTraceDxfFile(const std::string& path, const std::vector<PreviewPoint>& points);
