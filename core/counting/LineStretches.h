// Files of lines read a stretch of whole lines at a time, so that a large frequency list or
// annotated file is held a piece at a time and still reads as it would whole.
#pragma once

#include "common/Error.h"
#include "common/StageTimings.h"
#include "counting/CorpusReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zz {

// Where the stretch in hand lies in the file: the number of its first line (from 1) and whether
// it is the file's last.
struct LineStretch
{
    std::size_t firstLine = 1;
    bool last = false;
};

// Where a stretch of the bytes read ends: after its last line feed by default. A reader whose
// lines carry context from the lines before (a sentence under way) may end it earlier, at a line
// that needs none; 0 keeps the whole of it for the next stretch.
using StretchEnd = std::function<std::size_t(std::string_view bytes)>;

// Reads the file of size bytes about pieceSize bytes at a time on this thread, as UTF-8 or as
// Windows-1252, and hands onLines each stretch of whole lines decoded (the rest of a piece waits
// for the next). A failure onLines returns stands only once the rest of the file has shown it is
// in this decoding; the stretches after it are then decoded but not handed over. decoded false in
// the result: a stretch is not in the decoding asked for (the caller reads the file another way).
// The result's tokens stay 0. onBytes as for tallyFilePiece.
Result<PieceCounts> readLineStretches(const std::string& path, std::uint64_t pieceSize, bool windows1252,
                                      std::string& text, StageTimings* timings,
                                      const std::function<void(std::string_view)>* onBytes,
                                      const std::function<Status(std::string_view, const LineStretch&)>& onLines,
                                      const StretchEnd& stretchEnd = {});

} // namespace zz
