/*
 * Reduces the parsed blocks to offset and length pairs, plus a new run wherever the text buffer
 * changes; a lookup finds the row's run by binary search and cuts the text out of that run's
 * buffer.
 */
#include "ui/logic/ProgramRows.h"

#include <algorithm>

#include "platform/LargeBufferAdvice.h"

ProgramRows::ProgramRows(const std::vector<GcodeBlock>& blocks) {
    ReserveLargeBuffer(rows_, blocks.size());
    for (const GcodeBlock& b : blocks) {
        const GcodeRawLine& line = b.rawLine;
        // An empty line reads the same from any buffer.
        if (runs_.empty() || (!line.empty() && !line.SharesBufferWith(runs_.back().text)))
            runs_.push_back({rows_.size(), line});
        rows_.push_back(line.empty() ? Row{} : Row{line.offset(), static_cast<std::uint32_t>(line.size())});
    }
}

std::string_view ProgramRows::operator[](std::size_t n) const {
    const Row& row = rows_[n];
    // An empty row may come from another buffer than its run's, so it returns before the run is
    // consulted.
    if (row.size == 0) return {};
    // The last run that starts at or before the row.
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), n,
                                      [](std::size_t wanted, const Run& r) { return wanted < r.firstRow; });
    // The first block opens a run at row 0, so there is a run before the one found.
    return std::prev(run)->text.bufferView().substr(row.offset, row.size);
}

std::size_t ProgramRows::MemoryBytes() const {
    return sizeof(*this) + rows_.capacity() * sizeof(Row) + runs_.capacity() * sizeof(Run);
}
