/*
 * Reads a file in pieces, cuts the bytes at line ends, decodes each stretch and passes it to a
 * callback. Bytes after the cut stay in text and start the next stretch, while size, mark and NUL
 * findings gather in one result. Decoding goes on after onLines fails, because a stretch that does
 * not decode outranks that error.
 */
#include "counting/LineStretches.h"

#include "text/TextDecoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace zz {

Result<PieceCounts> readLineStretches(const std::string& path, std::uint64_t pieceSize, bool windows1252,
                                      std::string& text, StageTimings* timings,
                                      const std::function<void(std::string_view)>* onBytes,
                                      const std::function<Status(std::string_view, const LineStretch&)>& onLines,
                                      const StretchEnd& stretchEnd)
{
    StageClock clock(timings);
    Result<std::unique_ptr<FileAtOffsets>> opened = FileAtOffsets::open(path);
    if (!opened)
        return std::move(opened).error();
    FileAtOffsets& file = **opened;
    PieceCounts whole;
    whole.modified = file.modified();
    std::optional<Error> failure;
    std::string lines; // the whole lines of the stretch in hand
    text.clear();
    bool first = true;
    LineStretch where;
    for (std::uint64_t offset = 0;;) {
        const std::size_t kept = text.size(); // the start of a line, from the piece before
        Result<std::size_t> got = file.appendAt(offset, static_cast<std::size_t>(pieceSize), text);
        if (!got)
            return std::move(got).error();
        offset += *got;
        whole.size += static_cast<std::int64_t>(*got);
        // A short read is taken as the end, so pieceSize must be above 0. An 8-byte file read 4
        // bytes at a time needs a third read, which adds 0 bytes.
        const bool atEnd = *got < pieceSize;
        if (onBytes)
            (*onBytes)(std::string_view(text).substr(kept));
        std::size_t end = text.size();
        if (!atEnd) {
            const std::size_t lineFeed = text.rfind('\n');
            // For "ab\ncd" the cut is 3 and "cd" waits; with no line feed it is 0, and text grows
            // by another piece.
            end = lineFeed == std::string::npos ? 0 : lineFeed + 1;
            if (stretchEnd && end > 0)
                end = std::min(end, stretchEnd(std::string_view(text).substr(0, end)));
        }
        lines.assign(text, 0, end);
        text.erase(0, end);
        clock.lap(Stage::Read);
        // At the end even an empty stretch goes through, so that onLines, unless it failed
        // earlier, gets a call with last set.
        if (!lines.empty() || atEnd) {
            bool withMark = false;
            const bool decoded
                = windows1252 ? decodeWindows1252Piece(lines) : decodeUtf8Piece(lines, first, atEnd, &withMark);
            if (!decoded) {
                // This is returned as a result, not an error, and drops a failure held from
                // onLines.
                whole.decoded = false;
                return whole;
            }
            whole.withMark = whole.withMark || withMark;
            whole.holdsNul = whole.holdsNul || std::memchr(lines.data(), '\0', lines.size()) != nullptr;
            first = false;
            clock.lap(Stage::Decode);
            where.last = atEnd;
            if (!failure) {
                if (Status handed = onLines(lines, where); !handed)
                    failure = std::move(handed).error();
                clock.lap(Stage::Count);
            }
            where.firstLine += static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
        }
        if (atEnd)
            break;
    }
    if (failure)
        return std::move(*failure);
    return whole;
}

} // namespace zz
