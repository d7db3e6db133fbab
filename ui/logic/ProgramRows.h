// The program list's rows: each block's raw line, read from the text the blocks were parsed from,
// which the rows share with the blocks (read-only) instead of copying it. A row costs its offset
// and length into that text; a program read from one text keeps one handle on it. Window-free;
// once built the rows are never changed, so any thread may read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "motion/GcodeBlock.h"

class ProgramRows {
public:
    ProgramRows() = default;
    explicit ProgramRows(const std::vector<GcodeBlock>& blocks);

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // Row n's text exactly as read (n below size()).
    std::string_view operator[](std::size_t n) const;
    // Memory the rows keep of their own (the text they share is the blocks').
    std::size_t MemoryBytes() const;

private:
    struct Row {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    // The rows from firstRow up to the next run's lie in the buffer of `text`.
    struct Run {
        std::size_t firstRow = 0;
        GcodeRawLine text;
    };
    std::vector<Row> rows_;
    std::vector<Run> runs_;
};
