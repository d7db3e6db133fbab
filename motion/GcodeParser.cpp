#include "motion/GcodeParser.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>

#include "core/LogChannels.h"
#include "core/PrintfText.h"
#include "core/UiTexts.h"
#include "motion/ArcGeometry.h"
#include "motion/GcodeComments.h"
#include "motion/GcodeNumber.h"
#include "motion/GcodeWordScanner.h"
#include "platform/FileReader.h"
#include "platform/LargeBufferAdvice.h"

namespace {

// Codes the console rejects when written as an integer (cutter compensation, other work
// offsets, incremental distance).
bool IsUnsupportedCode(std::int32_t c) {
    return c == 41 || c == 42 || (c >= 55 && c <= 59) || c == 91;
}

// Codes whose axis words are not moves but would still be taken as the modal position (and so
// shift the next move): rejected whatever their fraction (G28.1, G92.1 ... too).
bool IsCoordinateSystemCode(std::int32_t c) {
    return c == 10 || c == 28 || c == 30 || c == 52 || c == 92;
}

// Canned cycles: modal, so they would turn the following lines' axis words into holes, and
// their Z is the hole bottom, not where the tool stays. Rejected whatever their fraction.
bool IsCannedCycleCode(std::int32_t c) {
    return c == 73 || c == 74 || c == 76 || (c >= 81 && c <= 89);
}

// Arcs in the XZ (G18) and YZ (G19) planes would be cut in XY: rejected whatever their fraction.
bool IsOtherPlaneCode(std::int32_t c) {
    return c == 18 || c == 19;
}

bool IsModalGroupCode(std::int32_t c) {
    return c == 17 || c == 20 || c == 21 || c == 40 || c == 49 || c == 54 || c == 61 || c == 64 || c == 80 ||
           c == 90;
}

// Plain loops: the string_view searches for a set of characters call memchr per character.
bool HasCommentMark(std::string_view line) {
    for (char c : line) {
        if (c == '(' || c == ';') return true;
    }
    return false;
}

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// A line holding only the program marker "%" (blanks around it allowed).
bool IsProgramMarker(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return first != std::string_view::npos && first == last && text[first] == '%';
}

// Inch words to millimetres; false when the product leaves the float range.
bool ScaleToMm(OptFloat& v) {
    return !v.present || NarrowToFloat(static_cast<double>(v.value) * 25.4, v.value);
}

// An arc's start (the remembered X and Y, both known) and end, whose absent axes stay at the start.
struct ArcEnds {
    double sx, sy, ex, ey;
};

ArcEnds ArcEndsOf(const GcodeBlock& block, OptFloat startX, OptFloat startY) {
    const double sx = startX.value;
    const double sy = startY.value;
    return {sx, sy, block.x.present ? block.x.value : sx, block.y.present ? block.y.value : sy};
}

double ArcOffset(OptFloat v) {
    return v.present ? v.value : 0.0;
}

}  // namespace

void GcodeParser::Reset() {
    arcErrorBlocks.clear();
    arcEndOffBlocks.clear();
    unsupportedBlocks.clear();
    machineMoveBlocks.clear();
    textIgnoredBlocks.clear();
    firstUnsupportedCode = 0;
    usedInches = false;
    inches = startInInches;
    incremental = false;
    lineTooLongAt = 0;
    numberOutOfRangeAt = 0;
    fileUnreadable = false;
    unreadablePath.clear();
    linesRead = 0;
}

std::vector<GcodeBlock> GcodeParser::ParseString(std::string_view text) {
    Reset();
    return ParseText(text);
}

std::vector<GcodeBlock> GcodeParser::ParseFile(const std::string& path, FileKinds kinds) {
    Reset();
    std::vector<GcodeBlock> blocks;
    FileReader in;
    if (in.Open(path, kinds)) {
        const std::optional<std::uintmax_t> size = in.RegularSize();
        bool read = true;
        if (size && *size > 0 && *size <= kMaxGcodeTextBufferBytes) {
            // Usual case: the whole file in one read, straight into the buffer the blocks share.
            // A file that grows meanwhile is read to its end below.
            GcodeTextBuffer text(static_cast<std::size_t>(*size));
            const std::optional<std::size_t> got = in.Read(text.data(), static_cast<std::size_t>(*size));
            char more;
            if (got && in.Read(&more, 1) == std::size_t{0}) {
                text.Shrink(*got);
                ReserveBlocks(text.view(), blocks);
                ParseBuffer(text, blocks);
                if (HasRejectingProblem()) blocks.clear();
                return blocks;
            }
            read = in.Rewind();
        }
        if (read) {
            // Size unknown (not a regular file) or beyond one buffer: read in chunks.
            std::string content;
            std::string chunk(1 << 16, '\0');
            std::optional<std::size_t> got;
            while ((got = in.Read(chunk.data(), chunk.size())) && *got > 0)
                content.append(chunk.data(), *got);
            if (got) return ParseText(content);
        }
    }
    if (consoleOut) std::fprintf(consoleOut, "Failed to open file: %s\n", path.c_str());
    fileUnreadable = true;
    unreadablePath = path;
    return {};
}

void GcodeParser::ReserveBlocks(std::string_view text, std::vector<GcodeBlock>& blocks) const {
    ReserveLargeBuffer(blocks, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
}

std::vector<GcodeBlock> GcodeParser::ParseText(std::string_view text) {
    std::vector<GcodeBlock> blocks;
    ReserveBlocks(text, blocks);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = GcodeTextChunkEnd(text, start, kMaxGcodeTextBufferBytes);
        const std::string_view piece = text.substr(start, end - start);
        GcodeTextBuffer buffer(piece.size());
        std::memcpy(buffer.data(), piece.data(), piece.size());
        if (!ParseBuffer(buffer, blocks)) break;
        start = end;
    }
    if (HasRejectingProblem()) blocks.clear();
    return blocks;
}

bool GcodeParser::ParseBuffer(const GcodeTextBuffer& text, std::vector<GcodeBlock>& blocks) {
    const std::string_view all = text.view();
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        if (!ParseLineOf(text, start, end - start, blocks)) return false;
        start = end + 1;
    }
    return true;
}

bool GcodeParser::ParseLine(std::string_view line, std::vector<GcodeBlock>& blocks) {
    // A line beyond the bound is refused whole, so no more of it than shows that is copied.
    const std::string_view kept = line.substr(0, kMaxGcodeLineBytes + 2);
    return ParseLineOf(GcodeTextBuffer(kept), 0, kept.size(), blocks);
}

bool GcodeParser::ParseLineOf(const GcodeTextBuffer& text, std::size_t offset, std::size_t size,
                              std::vector<GcodeBlock>& blocks) {
    ++linesRead;
    std::string_view line = text.view().substr(offset, size);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxGcodeLineBytes) {
        lineTooLongAt = linesRead;
        return false;
    }
    std::string_view stripped = line;
    if (HasCommentMark(line)) {
        StripCommentsInto(line, strippedBuffer);
        stripped = strippedBuffer;
    }
    if (IsBlank(stripped)) return true;

    // The arc's start is the remembered X and Y, unless they were written on a line that did
    // not move: the builder starts where the tool is, so such a start is not known.
    const OptFloat startX = xyAheadOfTool ? OptFloat{} : lastX;
    const OptFloat startY = xyAheadOfTool ? OptFloat{} : lastY;
    const double startWrittenX = writtenX;
    const double startWrittenY = writtenY;
    const auto blockNo = static_cast<std::int32_t>(blocks.size() + 1);
    GcodeBlock& block = blocks.emplace_back();
    block.rawLine = GcodeRawLine(text, offset, line.size());
    lineUnsupportedCode = 0;
    lineMachineMove = false;
    lineTextIgnored = false;
    if (!TokenizeLine(stripped, block)) {
        blocks.pop_back();
        numberOutOfRangeAt = linesRead;
        if (consoleOut) std::fputs("stof argument out of range\n", consoleOut);
        return false;
    }
    if (lineUnsupportedCode != 0) {
        unsupportedBlocks.push_back(blockNo);
        if (firstUnsupportedCode == 0) firstUnsupportedCode = lineUnsupportedCode;
    }
    if (lineMachineMove) machineMoveBlocks.push_back(blockNo);
    if (lineTextIgnored) textIgnoredBlocks.push_back(blockNo);
    const bool wroteXY = block.x.present || block.y.present;
    const double endWrittenX = block.x.present ? lineX : startWrittenX;
    const double endWrittenY = block.y.present ? lineY : startWrittenY;

    if (!block.x.present && lastX.present) block.x = lastX;
    if (!block.y.present && lastY.present) block.y = lastY;
    if (!block.z.present && lastZ.present) block.z = lastZ;
    if (!block.f.present && lastF.present) block.f = lastF;
    const bool isArc = block.command.present && (block.command.value == 2 || block.command.value == 3);
    if (!isArc) {
        block.i = {};
        block.j = {};
    }
    // An arc of a G91 program is reported as the G91 it is, not as the arc its increments would
    // make read as absolute ends.
    if (isArc && !incremental) {
        // Whether the end is the start, or how far round, is decided while both are exact: as
        // floats a tiny arc's end and start may meet, and a full circle's may not.
        if (startX.present && startY.present && (block.i.present || block.j.present)) {
            block.arcClosure =
                WrittenArcClosure(block.command.value == 2, startWrittenX, startWrittenY, endWrittenX,
                                  endWrittenY, ArcOffset(block.i), ArcOffset(block.j));
        }
        CheckArcEnd(block, startX, startY, blockNo);
        ResolveArcRadius(block, startX, startY, blockNo);
        CheckArcSize(block, startX, startY, blockNo);
    }
    // X or Y on a line without a move (no motion code yet, a dwell) becomes the remembered
    // position all the same; the tool gets there only with the next move. (G53 writes none.)
    const bool moves = block.command.present && block.command.value >= 0 && block.command.value <= 3;
    if (moves) {
        xyAheadOfTool = false;
    } else if (wroteXY && !(block.command.present && block.command.value == 53)) {
        xyAheadOfTool = true;
    }
    return true;
}

bool GcodeParser::TokenizeLine(std::string_view text, GcodeBlock& block) {
    OptInt motionCode, modalCode, nonModalCode;
    int unitChoice = -1;      // 1 inches, 0 millimetres, -1 no unit word
    int distanceChoice = -1;  // 1 incremental (G91), 0 absolute (G90), -1 neither
    bool wroteAxis = false;
    std::size_t pos = 0;
    GcodeWord word;
    // The text between words is ignored; anything there but blanks and the skipped letters' words
    // is reported. A byte-order mark before the program's first line is no such text.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::size_t gapStart = linesRead == 1 && text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const auto noteGap = [&](std::size_t end) {
        if (!lineTextIgnored && end > gapStart && !IsSkippedGcodeText(text.substr(gapStart, end - gapStart)))
            lineTextIgnored = true;
    };
    while (NextGcodeWord(text, pos, word)) {
        noteGap(word.start);
        gapStart = pos;
        float value = 0;
        if (!GcodeNumberToFloat(word.number, value)) return false;
        // X and Y as written too (a number a float holds is a finite double).
        double written = value;
        if (word.letter == 'X' || word.letter == 'Y')
            static_cast<void>(GcodeNumberToDouble(word.number, written));
        std::int32_t c = 0;
        switch (word.letter) {
            case 'G': {
                if (!TruncateToInt32(value, c)) return false;
                const double fraction = std::fabs(static_cast<double>(value) - c);
                const bool integral = fraction < 0.001;
                // G90.1 (arc centres absolute) would have every I and J read as an offset; G91.1 is
                // the mode the parser works in, a modal-group code like G90.
                const bool arcCentresAbsolute = c == 90 && !integral;
                const bool arcCentresIncremental = c == 91 && std::fabs(fraction - 0.1) < 0.001;
                if ((integral && IsUnsupportedCode(c)) || IsCoordinateSystemCode(c) || IsCannedCycleCode(c) ||
                    IsOtherPlaneCode(c) || arcCentresAbsolute) {
                    lineUnsupportedCode = c;
                }
                if (integral && (c == 20 || c == 21)) unitChoice = c == 20 ? 1 : 0;
                if (integral && (c == 90 || c == 91)) distanceChoice = c == 91 ? 1 : 0;
                if (c >= 0 && c <= 3) {
                    motionCode = {c, true};
                } else if (c == 94 || c == 95) {
                    block.feedMode = {c, true};
                    modalCode = {c, true};
                } else if (IsModalGroupCode(c) || arcCentresIncremental) {
                    modalCode = {c, true};
                } else {
                    nonModalCode = {c, true};
                }
                break;
            }
            case 'M':
                if (!TruncateToInt32(value, c)) return false;
                block.mCodes.push_back(c);
                break;
            case 'N':
                if (!TruncateToInt32(value, c)) return false;
                block.lineNo = {c, true};
                break;
            case 'T':
                if (!TruncateToInt32(value, c)) return false;
                block.tool = {c, true};
                break;
            case 'X':
                block.x = {value, true};
                lineX = written;
                wroteAxis = true;
                break;
            case 'Y':
                block.y = {value, true};
                lineY = written;
                wroteAxis = true;
                break;
            case 'Z':
                block.z = {value, true};
                wroteAxis = true;
                break;
            case 'I':
                block.i = {value, true};
                wroteAxis = true;
                break;
            case 'J':
                block.j = {value, true};
                wroteAxis = true;
                break;
            case 'R':
                block.r = {value, true};
                wroteAxis = true;
                break;
            case 'F':
                block.f = {value, true};
                break;
            case 'P':
                block.p = {value, true};
                break;
            case 'S':
                block.s = {value, true};
                break;
            default:  // A and B: no such axes here
                if (consoleOut) std::fprintf(consoleOut, "Unsupported command: %c\n", word.letter);
                break;
        }
    }
    noteGap(text.size());
    if (lineTextIgnored && IsProgramMarker(text)) lineTextIgnored = false;

    // A code the console gives no meaning (probing G38.x, G33, splines, ...) makes no move, yet
    // its X, Y and Z would become the remembered position and shift the next move: rejected.
    const bool wroteEndPoint = block.x.present || block.y.present || block.z.present;
    if (lineUnsupportedCode == 0 && wroteEndPoint && nonModalCode.present && nonModalCode.value != 4 &&
        nonModalCode.value != 53) {
        lineUnsupportedCode = nonModalCode.value;
    }

    if (unitChoice >= 0) {
        inches = unitChoice == 1;
        if (inches) usedInches = true;
    }
    if (distanceChoice >= 0) incremental = distanceChoice == 1;
    if (inches) {
        for (OptFloat* v : {&block.x, &block.y, &block.z, &block.i, &block.j, &block.r, &block.f}) {
            if (!ScaleToMm(*v)) return false;
        }
        if (block.x.present) lineX *= 25.4;
        if (block.y.present) lineY *= 25.4;
    }
    if (motionCode.present) lastMotion = motionCode;
    if (nonModalCode.present) {
        block.command = nonModalCode;
    } else if (motionCode.present) {
        block.command = motionCode;
    } else if (wroteAxis) {
        block.command = lastMotion;
    } else {
        block.command = modalCode;
    }
    if (nonModalCode.present && nonModalCode.value == 53) {
        // Machine-coordinate moves are not executed and do not change the remembered position.
        lineMachineMove = block.x.present || block.y.present || block.z.present;
    } else {
        if (block.x.present) {
            lastX = block.x;
            writtenX = lineX;
        }
        if (block.y.present) {
            lastY = block.y;
            writtenY = lineY;
        }
        if (block.z.present) lastZ = block.z;
        if (block.f.present) lastF = block.f;
    }
    return true;
}

void GcodeParser::ResolveArcRadius(GcodeBlock& block, OptFloat startX, OptFloat startY,
                                   std::int32_t blockNo) {
    if (!block.command.present || (block.command.value != 2 && block.command.value != 3)) return;
    if (block.i.present || block.j.present || !block.r.present) return;
    // Before any X and Y word the parser does not know where the tool is (the builder starts
    // at the tool's position), so the centre would be resolved from a wrong start.
    if (!startX.present || !startY.present) {
        AddArcError(blockNo);
        return;
    }
    const auto [sx, sy, ex, ey] = ArcEndsOf(block, startX, startY);
    const double radius = std::fabs(static_cast<double>(block.r.value));
    const double d = std::hypot(ex - sx, ey - sy);
    // An end that meets the start leaves the centre undetermined: a full circle is written with I/J.
    if (ArcEndMeetsStart(sx, sy, ex, ey) || d > 2 * radius * 1.0001) {
        AddArcError(blockNo);
        return;
    }
    const double halfChord = std::min(radius, d / 2);
    const double h = std::sqrt(radius * radius - halfChord * halfChord);
    double t = block.command.value == 3 ? 1.0 : -1.0;
    if (block.r.value < 0) t = -t;
    t *= h;
    float i = 0, j = 0;
    if (!NarrowToFloat((ex + sx) / 2 - (ey - sy) / d * t - sx, i) ||
        !NarrowToFloat((ey + sy) / 2 + (ex - sx) / d * t - sy, j)) {
        AddArcError(blockNo);
        return;
    }
    block.i = {i, true};
    block.j = {j, true};
    // The short way for a positive R, the long way for a negative one: never a full circle.
    block.arcClosure = block.r.value < 0 ? ArcClosure::HalfTurnOrMore : ArcClosure::UnderHalfTurn;
    block.r = {};
}

void GcodeParser::CheckArcEnd(const GcodeBlock& block, OptFloat startX, OptFloat startY,
                              std::int32_t blockNo) {
    // An R arc is resolved onto its circle; without a known start (the builder starts where the
    // tool is) there is no circle to hold the end to.
    if (!block.i.present && !block.j.present) return;
    if (!startX.present || !startY.present) return;
    const auto [sx, sy, ex, ey] = ArcEndsOf(block, startX, startY);
    const double i = ArcOffset(block.i);
    const double j = ArcOffset(block.j);
    // Off its circle the last chord would jump straight to the end.
    if (!ArcEndOnCircle(sx, sy, ex, ey, i, j)) arcEndOffBlocks.push_back(blockNo);
}

void GcodeParser::CheckArcSize(const GcodeBlock& block, OptFloat startX, OptFloat startY,
                               std::int32_t blockNo) {
    const double i = ArcOffset(block.i);
    const double j = ArcOffset(block.j);
    const double radius = std::sqrt(i * i + j * j);
    if (!(radius > 0)) return;  // no centre: built as a straight move
    // No sweep exceeds a full turn: most arcs are small enough to skip the angle.
    if (ArcChordCount(2 * std::numbers::pi, radius) <= kMaxArcChords) return;
    double sweep = 2 * std::numbers::pi;  // start unknown here: the worst case
    if (startX.present && startY.present) {
        const auto [sx, sy, ex, ey] = ArcEndsOf(block, startX, startY);
        sweep = std::fabs(ArcSweepAngle(block.command.value == 2, sx, sy, ex, ey, i, j, block.arcClosure));
    }
    if (ArcChordCount(sweep, radius) > kMaxArcChords) AddArcError(blockNo);
}

void GcodeParser::AddArcError(std::int32_t blockNo) {
    if (arcErrorBlocks.empty() || arcErrorBlocks.back() != blockNo) arcErrorBlocks.push_back(blockNo);
}

bool GcodeParser::HasRejectingProblem() const {
    return !arcErrorBlocks.empty() || !arcEndOffBlocks.empty() || !unsupportedBlocks.empty() ||
           lineTooLongAt != 0 || numberOutOfRangeAt != 0 || fileUnreadable;
}

std::vector<GcodeProblem> GcodeParser::Problems() const {
    std::vector<GcodeProblem> problems;
    const auto add = [&problems](GcodeProblemKind kind, const char* key, std::vector<std::int32_t> numbers,
                                 std::string text) {
        GcodeProblem& p = problems.emplace_back();
        p.kind = kind;
        p.rejectsProgram =
            kind != GcodeProblemKind::MachineMoveIgnored && kind != GcodeProblemKind::TextIgnored;
        p.key = key;
        p.numbers = std::move(numbers);
        p.text = std::move(text);
    };
    if (fileUnreadable) {
        add(GcodeProblemKind::FileUnreadable, "log.gcode_file_unreadable", {},
            "Cannot read the G-code file: " + unreadablePath);
        problems.back().path = unreadablePath;
    }
    if (lineTooLongAt != 0) {
        const auto limit = static_cast<std::int32_t>(kMaxGcodeLineBytes);
        add(GcodeProblemKind::LineTooLong, "log.gcode_line_too_long", {lineTooLongAt, limit},
            PrintfText("Line %d is longer than %d characters; the program was not loaded", lineTooLongAt,
                       limit));
    }
    if (numberOutOfRangeAt != 0) {
        add(GcodeProblemKind::NumberOutOfRange, "log.gcode_number_out_of_range", {numberOutOfRangeAt},
            PrintfText("Number out of range on line %d; the program was not loaded", numberOutOfRangeAt));
    }
    if (!arcErrorBlocks.empty()) {
        const std::int32_t first = arcErrorBlocks.front();
        const auto count = static_cast<std::int32_t>(arcErrorBlocks.size());
        add(GcodeProblemKind::ArcError, "log.arc_r_invalid", {first, count},
            PrintfText("Invalid arc at block %d (%d in all): radius too small for the end point, start point "
                       "unknown, or arc too large; the program was not loaded",
                       first, count));
    }
    if (!arcEndOffBlocks.empty()) {
        const std::int32_t first = arcEndOffBlocks.front();
        const auto count = static_cast<std::int32_t>(arcEndOffBlocks.size());
        add(GcodeProblemKind::ArcEndOffCircle, "log.arc_end_off_circle", {first, count},
            PrintfText(
                "Invalid arc at block %d (%d in all): the end point is not on the circle of its centre "
                "(I, J); the program was not loaded",
                first, count));
    }
    if (!unsupportedBlocks.empty()) {
        const std::int32_t first = unsupportedBlocks.front();
        const auto count = static_cast<std::int32_t>(unsupportedBlocks.size());
        add(GcodeProblemKind::Unsupported, "log.g_unsupported", {firstUnsupportedCode, first, count},
            PrintfText("Unsupported code G%d at block %d (%d in all); the program was not loaded",
                       firstUnsupportedCode, first, count));
    }
    if (!machineMoveBlocks.empty()) {
        const std::int32_t first = machineMoveBlocks.front();
        const auto count = static_cast<std::int32_t>(machineMoveBlocks.size());
        add(GcodeProblemKind::MachineMoveIgnored, "log.g53_move_ignored", {first, count},
            PrintfText("G53 machine-coordinate move not executed at block %d (%d in all)", first, count));
    }
    if (!textIgnoredBlocks.empty()) {
        const std::int32_t first = textIgnoredBlocks.front();
        const auto count = static_cast<std::int32_t>(textIgnoredBlocks.size());
        add(GcodeProblemKind::TextIgnored, "log.gcode_text_ignored", {first, count},
            PrintfText("Text that is not a G-code word ignored at block %d (%d in all): check the program "
                       "before cutting",
                       first, count));
    }
    return problems;
}

bool GcodeParser::ReportProblems(const std::function<void(const GcodeProblem&)>& report) const {
    for (const GcodeProblem& p : Problems()) report(p);
    return HasRejectingProblem();
}

bool GcodeParser::ReportProblems() const {
    return ReportProblems([](const GcodeProblem& p) { WarnAndLog(GcodeProblemText(p)); });
}

wxString GcodeProblemText(const GcodeProblem& p) {
    const wxString key = wxString::FromUTF8(p.key);
    if (p.kind == GcodeProblemKind::FileUnreadable) return TrFormat(key, wxString::FromUTF8(p.path));
    const std::vector<std::int32_t>& n = p.numbers;
    switch (n.size()) {
        case 0:
            return Tr(key);
        case 1:
            return TrFormat(key, n[0]);
        case 2:
            return TrFormat(key, n[0], n[1]);
        default:
            return TrFormat(key, n[0], n[1], n[2]);
    }
}
