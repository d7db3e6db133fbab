// Turns G-code program text into GcodeBlocks: one per non-blank line, modal values filled in,
// units converted to millimetres, R arcs resolved to centre offsets. A program with any
// rejecting problem comes back empty; the problems say why.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "motion/GcodeBlock.h"
#include "motion/GcodeProblem.h"
#include "platform/FileReader.h"

// Longest line accepted, in bytes (comments included). Real programs stay far below it.
inline constexpr std::size_t kMaxGcodeLineBytes = 4096;

// The operator's text of a problem: its key's UI text with its numbers (or its path).
wxString GcodeProblemText(const GcodeProblem& problem);

class GcodeParser {
public:
    // One parse per object: create it zeroed (startInInches set by the caller), parse once,
    // read the problems. ParseFile reads the file at `path` (UTF-8 bytes); a folder, or a file
    // of another kind than `kinds`, is unreadable.
    std::vector<GcodeBlock> ParseFile(const std::string& path, FileKinds kinds = FileKinds::Any);
    std::vector<GcodeBlock> ParseString(std::string_view text);

    // One line (without its line feed; one trailing '\r' is dropped); appends at most one block.
    // Returns false when the parse must stop here (over-long line, number out of range).
    bool ParseLine(std::string_view line, std::vector<GcodeBlock>& blocks);
    // Fills the block and the modal state from the words of a comment-free line; false when a
    // number is out of range.
    bool TokenizeLine(std::string_view text, GcodeBlock& block);
    void ResolveArcRadius(GcodeBlock& block, OptFloat startX, OptFloat startY, std::int32_t blockNo);

    // Every problem of the parse, rejecting ones first in the order the operator reads them.
    std::vector<GcodeProblem> Problems() const;
    // Hands each problem to report; true when any of them rejects the program.
    bool ReportProblems(const std::function<void(const GcodeProblem&)>& report) const;
    // The same through WarnAndLog with each problem's UI text (GcodeProblemText).
    bool ReportProblems() const;
    bool HasRejectingProblem() const;

    // Modal state of the parse.
    OptInt lastMotion;
    OptFloat lastX, lastY, lastZ, lastF;
    std::vector<std::int32_t> arcErrorBlocks;
    // I/J arcs whose end lies off the circle through their start (beyond ArcEndTolerance).
    std::vector<std::int32_t> arcEndOffBlocks;
    std::vector<std::int32_t> unsupportedBlocks;
    std::int32_t firstUnsupportedCode = 0;
    std::int32_t lineUnsupportedCode = 0;
    bool startInInches = false;
    bool inches = false;
    bool usedInches = false;
    // Incremental distance mode (G91, until G90): refused, and no arc of it is judged, since its
    // words are not the ends and centres the arc checks would read.
    bool incremental = false;

    // Further problems: G53 lines whose axis words are not executed (block numbers), the line
    // (1-based, of the text) that was too long or held a number out of range (0 when none),
    // and the file that could not be read.
    std::vector<std::int32_t> machineMoveBlocks;
    // Blocks holding text the word pattern cannot read (variables, expressions, words of other
    // letters, a letter without its number), other than blanks, a lone "%" and the skipped
    // letters D, H, K, L, O, Q with their numbers: ignored, and reported as a notice.
    std::vector<std::int32_t> textIgnoredBlocks;
    std::int32_t lineTooLongAt = 0;
    std::int32_t numberOutOfRangeAt = 0;
    bool fileUnreadable = false;
    std::string unreadablePath;

    // Where the standard-output lines of the parse go ("Failed to open file: ", "Unsupported
    // command: ", "stof argument out of range"); null silences them.
    std::FILE* consoleOut = stdout;

private:
    void Reset();
    std::vector<GcodeBlock> ParseText(std::string_view text);
    // The lines of one buffer (the whole text or a piece of it ending at a line end).
    bool ParseBuffer(const GcodeTextBuffer& text, std::vector<GcodeBlock>& blocks);
    bool ParseLineOf(const GcodeTextBuffer& text, std::size_t offset, std::size_t size,
                     std::vector<GcodeBlock>& blocks);
    void ReserveBlocks(std::string_view text, std::vector<GcodeBlock>& blocks) const;
    void CheckArcEnd(const GcodeBlock& block, OptFloat startX, OptFloat startY, std::int32_t blockNo);
    void CheckArcSize(const GcodeBlock& block, OptFloat startX, OptFloat startY, std::int32_t blockNo);
    void AddArcError(std::int32_t blockNo);

    bool lineMachineMove = false;  // scratch: the line is a G53 move with axis words
    bool lineTextIgnored = false;  // scratch: the line holds text the word pattern cannot read
    bool xyAheadOfTool = false;    // the remembered X/Y were written by a line that did not move
    // The remembered X and Y, and those of the line being read, as written (mm, before float
    // storage rounds them): whether an arc's end is its start is decided on these.
    double writtenX = 0, writtenY = 0;
    double lineX = 0, lineY = 0;
    std::int32_t linesRead = 0;
    std::string strippedBuffer;  // reused buffer for the comment-free line
};
