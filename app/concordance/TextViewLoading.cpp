/*
 * Matches a file's tokens against the job's keywords and turns the matches' byte ranges into
 * editor positions. The token callback records hits with byte offsets alone; after a successful
 * search they are sorted, and two forward-only counters walk the text to fill in the positions. A
 * failure travels as text in the same result object, which goes to job.deliver unless job.running
 * has been cleared.
 */
#include "concordance/TextViewLoading.h"

#include "concordance/TextLocator.h"
#include "settings/AnalysisSettings.h"
#include "text/Tokenizer.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

using namespace Qt::Literals::StringLiterals;

void loadTextView(TextViewJob& job)
{
    auto out = std::make_shared<TextViewLoaded>();
    try {
        const zz::Tokenizer tokenizer = zz::makeTokenizer(job.rules);
        // Views into job.keywords, which outlives the search.
        std::unordered_map<std::string_view, int> keywordIndex;
        keywordIndex.reserve(job.keywords.size());
        // emplace keeps the first index of a repeated keyword, so a later duplicate ends with a
        // count of 0.
        for (std::size_t i = 0; i < job.keywords.size(); ++i)
            keywordIndex.emplace(job.keywords[i], static_cast<int>(i));
        // An annotated file is shown as its running text, which utf8 then holds.
        const zz::Result<std::int64_t> tokens = zz::locateTokens(
            job.path, tokenizer, zz::formatChoice(job.rules), out->utf8,
            [&](const zz::LocatedToken& token) {
                const auto found = keywordIndex.find(token.token);
                if (found != keywordIndex.end())
                    out->hits.push_back({token.begin, token.end, 0, 0, found->second});
            },
            &job.running);
        if (!tokens) {
            if (!job.running)
                return;
            const zz::Error& error = tokens.error();
            out->problem = QString::fromStdString(error.description);
            const std::string firstDetail = error.detail.substr(0, error.detail.find('\n'));
            if (!firstDetail.empty())
                out->problem += u"\n\n"_s + QString::fromStdString(firstDetail);
        } else {
            out->fileTokens = *tokens;
            if (out->fileTokens == 0)
                out->hits.clear(); // the tokens of a failed match do not count, as in the run
            // Word sequences come as they end and may overlap ("holy ghost" within "the holy
            // ghost"): the hits go in text order, and their ends are counted in their own order.
            std::stable_sort(out->hits.begin(), out->hits.end(),
                             [](const TextViewHit& a, const TextViewHit& b) { return a.byteBegin < b.byteBegin; });
            // In begin order the ends can step back: hits at bytes 0-14, 4-14 and 4-8 end at 14,
            // 14, 8, and a counter already at 14 cannot return to 8. Sorted and made unique they
            // are 8, 14.
            std::vector<std::size_t> ends;
            ends.reserve(out->hits.size());
            for (const TextViewHit& hit : out->hits)
                ends.push_back(hit.byteEnd);
            std::sort(ends.begin(), ends.end());
            ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
            std::vector<int> endPositions;
            endPositions.reserve(ends.size());
            PositionCounter begins(out->utf8), endCounter(out->utf8);
            for (const std::size_t end : ends)
                endPositions.push_back(static_cast<int>(endCounter.advanceTo(end)));
            out->counts.assign(job.keywords.size(), 0);
            for (TextViewHit& hit : out->hits) {
                hit.posBegin = static_cast<int>(begins.advanceTo(hit.byteBegin));
                // Finds an exact match, since every hit's byteEnd went into ends.
                const auto end = std::lower_bound(ends.begin(), ends.end(), hit.byteEnd);
                hit.posEnd = endPositions[static_cast<std::size_t>(end - ends.begin())];
                ++out->counts[static_cast<std::size_t>(hit.keyword)];
            }
            out->text = QString::fromUtf8(out->utf8.data(), static_cast<qsizetype>(out->utf8.size()));
            // CR LF goes first: replacing lone CRs before it would make two line feeds of one
            // break, and in "a\r\nb" the b would sit at 3 while PositionCounter says 2.
            out->text.replace(u"\r\n"_s, u"\n"_s);
            out->text.replace(u'\r', u'\n');
        }
    } catch (const std::exception& e) {
        out->problem = QString::fromStdString(e.what());
        out->hits.clear();
    }
    // If the flag is cleared just after this test, the dialog's destructor is still joining this
    // thread, so deliver has a live target.
    if (job.running)
        job.deliver(std::move(out));
}
