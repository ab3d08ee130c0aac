// Readers of the export files for the tests, independent of the writers: a strict RFC 4180 parser
// and one file out of a zip archive (an .xlsx) through the unzip tool.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exportreaders {

using Records = std::vector<std::vector<std::string>>;

// The records of text, or no value when it breaks the RFC: a quote inside an unquoted field, text
// after a closing quote, an unclosed quote, a CR or LF outside quotes that is not a CRLF, or a last
// record without its CRLF.
inline std::optional<Records> parseCsv(std::string_view text)
{
    Records records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"')
                    return std::nullopt;
                field += text[i++];
            }
        }
        if (i < text.size() && text[i] == ',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (text.substr(i, 2) == "\r\n") {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    if (!record.empty() || !field.empty())
        return std::nullopt;
    return records;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool haveUnzip()
{
    return std::system("unzip -v >/dev/null 2>&1") == 0;
}

// The bytes of entry inside the zip archive at path, or no value when unzip fails.
inline std::optional<std::string> zipEntry(const std::string& path, const std::string& entry)
{
    const auto quoted = [](const std::string& text) {
        std::string q = "'";
        for (char c : text)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::string command = "unzip -p " + quoted(path) + " " + quoted(entry) + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

} // namespace exportreaders
