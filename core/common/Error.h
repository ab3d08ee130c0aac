// Typed failures of the analysis engine and the small result type that carries them up to the
// run's single error path. Used on the worker thread only; values are plain copies.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zz {

enum class ErrorCode {
    ReadFailed, // a file could not be opened or read
    DecodeFailed, // no decoding of the chain succeeded
    InvalidListRow, // a frequency-list row without three fields
    InvalidFrequency, // a frequency-list field that is not a whole number or does not fit, or a count below 0
    DivisionByZero,
    InvalidLogarithm, // logarithm of a non-positive number
    WriteFailed, // a log file could not be created or written
    CountOverflow, // counts or their products too large for exact arithmetic
    InvalidSetting, // a settings value the engine does not know
    Stopped, // a stop request cut a file short: the run goes on as if it had come before the file
    InvalidResults, // a saved result (a log or a run manifest) that is malformed or cut short
    FolderBusy, // another run holds the log folder's lock
    InvalidAnnotation, // a line of an annotated corpus file that its format does not allow
};

// description: what the user reads first (the exact texts the window and the logs rely on).
// detail: where in the analysis it arose and the operating system's reason, if any.
struct Error
{
    ErrorCode code;
    std::string description;
    std::string detail;

    // The text of the run's one error message: description, an empty line, the detail.
    std::string message() const { return description + "\n\n" + detail; }
};

// Either a value or an Error. Deliberately tiny: the standard's std::expected needs C++23.
template <class T>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_v(std::in_place_index<0>, std::move(value))
    { }
    Result(Error error)
        : m_v(std::in_place_index<1>, std::move(error))
    { }

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        assert(ok());
        return std::get<0>(m_v);
    }
    const T& value() const&
    {
        assert(ok());
        return std::get<0>(m_v);
    }
    T&& value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_v));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const&
    {
        assert(!ok());
        return std::get<1>(m_v);
    }
    Error&& error() &&
    {
        assert(!ok());
        return std::get<1>(std::move(m_v));
    }

private:
    std::variant<T, Error> m_v;
};

// Puts where in the analysis a failure arose in front of the lower layers' detail.
inline Error inContext(Error e, const std::string& where)
{
    e.detail = e.detail.empty() ? where : where + "\n" + e.detail;
    return e;
}

// The context of a failure while working on one of a list of files: "while reading target file 3
// of 10: path".
inline std::string fileContext(std::string_view action, std::string_view what, std::size_t index, std::size_t count,
                               const std::string& path)
{
    std::string s = "while ";
    s += action;
    s += ' ';
    s += what;
    s += " file " + std::to_string(index + 1) + " of " + std::to_string(count) + ": " + path;
    return s;
}

// A sum of counts that left the 64-bit range; what names the sum.
inline Error countOverflow(std::string_view what)
{
    return Error {ErrorCode::CountOverflow, "The counts are too large to add up",
                  std::string(what) + " exceeds the range of 64-bit integers"};
}

// Success or an Error, for steps that produce nothing.
struct Ok
{
};
using Status = Result<Ok>;

} // namespace zz
