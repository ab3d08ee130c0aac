// The text view's loading, on a thread of its own: a target file read again and decoded as the run
// read it (an annotated file turned into its running text), its keywords' occurrences located with their places in the
// editor's text, and the counts for the side table. The job is shared by the dialog (GUI thread) and the loading
// thread.
#pragma once

#include "settings/AnalysisSettings.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One occurrence of a keyword: its bytes in the decoded text (an annotated file's running text) and
// its positions in the editor.
struct TextViewHit
{
    std::size_t byteBegin, byteEnd;
    int posBegin, posEnd;
    int keyword; // index into the run's keywords
};

struct TextViewLoaded;

// Counts the document positions of decoded UTF-8 text as the editor holds it: one per UTF-16 unit,
// with CR LF as one line break (the text goes in with every line end made a line feed). Moves
// forward only.
class PositionCounter
{
public:
    explicit PositionCounter(std::string_view text, std::size_t byte = 0, qint64 position = 0)
        : m_text(text)
        , m_byte(byte)
        , m_position(position)
    { }
    qint64 advanceTo(std::size_t byte)
    {
        byte = std::min(byte, m_text.size());
        for (; m_byte < byte; ++m_byte) {
            const auto c = static_cast<unsigned char>(m_text[m_byte]);
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte: counted with its lead
            if (c >= 0xF0)
                m_position += 2; // outside the BMP: a surrogate pair
            else if (!(c == '\r' && m_byte + 1 < m_text.size() && m_text[m_byte + 1] == '\n'))
                m_position += 1;
        }
        return m_position;
    }

private:
    std::string_view m_text;
    std::size_t m_byte;
    qint64 m_position;
};

// Shared by the dialog and its loading thread: the inputs, the stop flag and the way back.
struct TextViewJob
{
    std::string path;
    zz::TokenRules rules;
    std::vector<std::string> keywords;
    std::atomic<bool> running {true};
    std::function<void(std::shared_ptr<TextViewLoaded>)> deliver; // called on the loading thread
};

// What the loading thread hands over: the text as decoded (or the running text) and as the editor
// will hold it, the
// occurrences with their positions, and the counts for the side table; or why there is none.
struct TextViewLoaded
{
    std::string utf8;
    QString text;
    std::vector<TextViewHit> hits;
    std::vector<int> counts; // per keyword
    std::int64_t fileTokens = 0;
    QString problem;
};

// Loads job's file and hands the result to job.deliver, on the calling thread; hands nothing over
// when the job was stopped. Failures are in the result's problem, never thrown.
void loadTextView(TextViewJob& job);
