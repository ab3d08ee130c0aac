// Dispersion of keywords over the files of a corpus: each keyword's range (the files in which it
// occurs) and Gries's DP. With s_i the share of file i in the corpus's tokens and v_i the share of
// the keyword's occurrences in file i, DP = ½ Σ |v_i − s_i| over every file. Files are added one
// by one; DP is formed from exact integer sums, so that it does not depend on the order in which
// they come and is correctly rounded. Used on one thread.
#pragma once

#include "statistics/ExactArithmetic.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zz {

class DispersionTally
{
public:
    // For keywords numbered 0..totals.size()-1, totals[k] being keyword k's count in the corpus
    // and corpusTokens the corpus's tokens (in frequency lists, the total frequency): the sums of
    // what the files will bring.
    DispersionTally(std::vector<std::int64_t> totals, std::int64_t corpusTokens);

    // A file of fileTokens tokens holding each keyword of counts (keyword number, count in the
    // file) once; keywords that are not listed do not occur in it.
    void addFile(std::int64_t fileTokens, std::span<const std::pair<std::int32_t, std::int64_t>> counts);

    std::int64_t range(std::size_t keyword) const { return m_perKeyword[keyword].range; }
    // How many files were added.
    std::size_t files() const { return m_files; }
    // Once every file is added; none for a keyword without occurrences (or a corpus without tokens).
    std::optional<double> dp(std::size_t keyword) const;

private:
    // With F the keyword's total and N the corpus's, ½ Σ |f_i/F − n_i/N| over all files is
    //   (Σ_occ |f_i·N − n_i·F| + F·(N − Σ_occ n_i)) / (2·F·N)
    // over the files "occ" that the keyword occurs in: the files without it add n_i/N each.
    struct PerKeyword
    {
        std::int64_t range = 0;
        CheckedInt deviation; // Σ_occ |f_i·N − n_i·F|, at most 2·F·N < 2^127 when the sums agree
        CheckedInt tokensWith; // Σ_occ n_i
    };
    std::vector<std::int64_t> m_totals;
    std::int64_t m_corpusTokens;
    std::vector<PerKeyword> m_perKeyword;
    std::size_t m_files = 0;
};

} // namespace zz
