/*
 * Copies the tokens of an annotated file into two growing strings, one of shown forms and one of
 * layer values, and records each token as byte ranges into them. Ranges stay right when a string
 * reallocates as it grows, which views would not. The accessors cut the ranges out again on
 * demand.
 */
#include "formats/RunningText.h"

#include <utility>

namespace zz {

// The view points into text, so it lasts only while text is unchanged; token must be below
// tokens.size().
std::string_view RunningText::form(std::size_t token) const
{
    const RunningToken& t = tokens[token];
    return std::string_view(text).substr(t.begin, t.end - t.begin);
}

std::string_view RunningText::value(std::size_t token) const
{
    const RunningToken& t = tokens[token];
    return std::string_view(values).substr(t.valueBegin, t.valueEnd - t.valueBegin);
}

// The surface, spaceAfter and withinSurface fields keep their defaults.
AnnotatedToken RunningText::annotated(std::size_t token) const
{
    const RunningToken& t = tokens[token];
    AnnotatedToken out;
    out.form = form(token);
    out.value = value(token);
    out.begin = t.begin;
    out.end = t.end;
    out.missingLayer = t.missingLayer;
    out.sentenceStart = t.sentenceStart;
    return out;
}

Result<RunningText> readRunningText(std::string_view decoded, const std::string& path, const FormatChoice& choice)
{
    RunningText running;
    running.layer = choice.layers.layer;
    running.text.reserve(decoded.size() / 2);
    bool spaceBefore = false; // whether the token before asks for a space after it
    std::size_t surfaceBegin = 0, surfaceEnd = 0; // the multiword token being shown
    Status read = readAnnotatedTokens(decoded, path, choice, [&](std::span<const AnnotatedToken> tokens) {
        for (const AnnotatedToken& t : tokens) {
            RunningToken r;
            r.source = t.begin;
            r.missingLayer = t.missingLayer;
            r.sentenceStart = t.sentenceStart;
            r.valueBegin = running.values.size();
            running.values += t.value;
            r.valueEnd = running.values.size();
            if (t.withinSurface) {
                // Shown as part of the multiword token before it.
                r.begin = surfaceBegin;
                r.end = surfaceEnd;
            } else {
                // The separator goes in before a token, so none follows the last one. "The" then
                // "rock" gives "The rock", with rock at [4, 8).
                if (!running.tokens.empty()) {
                    if (t.sentenceStart)
                        running.text += '\n';
                    else if (spaceBefore)
                        running.text += ' ';
                }
                r.begin = running.text.size();
                running.text += t.surface.empty() ? t.form : t.surface;
                r.end = running.text.size();
                surfaceBegin = r.begin;
                surfaceEnd = r.end;
            }
            // Words within a multiword token set this too, so the last of them decides the space
            // after it.
            spaceBefore = t.spaceAfter;
            running.tokens.push_back(r);
        }
    });
    if (!read)
        return std::move(read).error();
    return running;
}

} // namespace zz
