#include "concordance/ConcordanceSearch.h"

#include "settings/AnalysisSettings.h"
#include "text/Tokenizer.h"

#include <utility>

ConcordanceSearch::ConcordanceSearch(quint64 generation, std::vector<std::string> files, std::string keyword,
                                     int contextChars, zz::TokenRules rules, int keepLines, QObject* parent)
    : QThread(parent)
    , m_generation(generation)
    , m_files(std::move(files))
    , m_keyword(std::move(keyword))
    , m_contextChars(contextChars)
    , m_rules(std::move(rules))
    , m_keepLines(std::max(0, keepLines))
{
    // Queued delivery copies the payload through the meta-type system.
    qRegisterMetaType<zz::ConcordanceFile>();
}

ConcordanceSearch::~ConcordanceSearch()
{
    stop();
    wait();
}

void ConcordanceSearch::stop()
{
    m_running.store(false);
}

void ConcordanceSearch::run()
{
    const zz::Tokenizer tokenizer = zz::makeTokenizer(m_rules);
    const zz::ConcordanceRequest request {m_files, m_keyword, m_contextChars, zz::formatChoice(m_rules)};
    // Lines the panel would not keep are not worth copying across threads: past the limit only the
    // counts travel, so a frequent word over a large corpus cannot flood the event queue.
    auto room = static_cast<std::size_t>(m_keepLines);
    const zz::Result<std::int64_t> hits = zz::searchConcordance(
        request, tokenizer, std::max(1u, std::thread::hardware_concurrency()), m_running,
        [&](zz::ConcordanceFile&& file) {
            const auto found = static_cast<qint64>(file.lines.size());
            if (file.lines.size() > room)
                file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(room), file.lines.end());
            room -= file.lines.size();
            emit fileSearched(m_generation, file, found);
        });
    if (hits)
        emit searched(m_generation, static_cast<qint64>(*hits));
}
