/*
 * Builds the whole drawing in memory as lines of group codes and values, then hands it to
 * WriteFileWhole in one piece. TraceDxfText passes over the points twice: the header with the
 * extents comes before the vertices, so the box must be known first.
 */
#include "ui/logic/TraceDxf.h"

#include <algorithm>
#include <charconv>

#include "platform/WholeFileWrite.h"

namespace {

// Fixed-point with four decimals, whatever the locale.
std::string Number(double value) {
    // Room for the longest double: a sign, 309 digits, the point and four decimals make 315
    // characters.
    char text[400];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    if (result.ec != std::errc()) return "0.0000";
    return std::string(text, result.ptr);
}

}  // namespace

std::string TraceDxfText(const std::vector<PreviewPoint>& points) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The box starts at the first point, not at the origin: for (5, 6) and (8, 9) the minimum is
    // (5, 6). Without points the extents stay zero.
    if (!points.empty()) {
        minX = maxX = points.front().x;
        minY = maxY = points.front().y;
    }
    for (const PreviewPoint& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    std::string text;
    text += "0\nSECTION\n2\nHEADER\n";
    text += "9\n$ACADVER\n1\nAC1009\n";
    text += "9\n$INSBASE\n10\n0.0\n20\n0.0\n30\n0.0\n";
    text += "9\n$EXTMIN\n10\n" + Number(minX) + "\n20\n" + Number(minY) + "\n30\n0.0\n";
    text += "9\n$EXTMAX\n10\n" + Number(maxX) + "\n20\n" + Number(maxY) + "\n30\n0.0\n";
    text += "0\nENDSEC\n";
    text += "0\nSECTION\n2\nTABLES\n";
    text += "0\nTABLE\n2\nLTYPE\n70\n1\n";
    text += "0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n";
    text += "0\nENDTAB\n";
    text += "0\nTABLE\n2\nLAYER\n70\n1\n";
    text += "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    text += "0\nENDTAB\n";
    text += "0\nENDSEC\n";
    text += "0\nSECTION\n2\nENTITIES\n";
    text += "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
    for (const PreviewPoint& p : points)
        text += "0\nVERTEX\n8\n0\n10\n" + Number(p.x) + "\n20\n" + Number(p.y) + "\n30\n0.0\n";
    text += "0\nSEQEND\n8\n0\n";
    text += "0\nENDSEC\n";
    text += "0\nEOF\n";
    return text;
}

bool WriteTraceDxfFile(const std::string& path, const std::vector<PreviewPoint>& points) {
    // Returning before WriteFileWhole leaves a file already at path untouched.
    if (points.size() < 2) return false;
    // A failed write must not destroy the drawing an export replaces.
    return WriteFileWhole(path, TraceDxfText(points));
}
