#pragma once
// Checked results and the engine's two exception classes.
// A function that may throw `exception` returns can_throw_t or can_throw_tt; destroying one while
// no handling scope is open anywhere up the call path raises fatalexception. All checked calls
// happen on the main thread: the depth is a plain global.

#include "Main/Types/QTypes.h"

#include <string>
#include <utility>

// The recoverable failure: one message text, no base class.
class exception
{
public:
    explicit exception(std::string text) : message(std::move(text)) {}
    std::string message;
};

// The unrecoverable failure: nothing handles it; it ends the program. The newest text is also
// kept aside, so the termination path can name it even where the runtime no longer has it.
class fatalexception
{
public:
    explicit fatalexception(std::string text);
    std::string message;
};

// The text of the newest fatalexception, empty before any.
const char* LastFatalText();

// The text type of file names and texts read from files.
class checked_string
{
public:
    checked_string() = default;
    checked_string(std::string text) : text_(std::move(text)) {}
    checked_string(const char* text) : text_(text ? text : "") {}
    operator const std::string&() const { return text_; }
    const std::string& str() const { return text_; }
    std::string& str() { return text_; }
    const char* c_str() const { return text_.c_str(); }
    BIT operator==(const checked_string&) const = default;

private:
    std::string text_;
};

void CanThrowEnter();
void CanThrowLeave();
// The number of handling scopes open now.
S32 CanThrowDepth();

// Raises the fatal failure of an unchecked result when no handling scope is open.
void CanThrowCheck(const char* message) noexcept(false);

// Result of a function that may throw and returns nothing.
class [[nodiscard]] can_throw_t
{
public:
    ~can_throw_t() noexcept(false) { CanThrowCheck("Unchecked can_throw_t function call!!"); }
};

// Result of a function that may throw and returns a value; take the value in the calling expression.
template <class T>
class [[nodiscard]] can_throw_tt
{
public:
    can_throw_tt(T value) : value_(std::move(value)) {}
    ~can_throw_tt() noexcept(false) { CanThrowCheck("Unchecked can_throw_tt function call!!"); }
    T& Value() { return value_; }
    operator T&() { return value_; }

private:
    T value_;
};

// A handling scope, declared first inside the `try`: unwinding closes it before the handler runs.
class CanThrowScope
{
public:
    CanThrowScope() { CanThrowEnter(); }
    ~CanThrowScope() { CanThrowLeave(); }
    CanThrowScope(const CanThrowScope&) = delete;
    CanThrowScope& operator=(const CanThrowScope&) = delete;
};

// Appends where + ":\r\n" + message to the engine error log. `where` is the failing function's
// full signature (__PRETTY_FUNCTION__ or std::source_location's function_name()).
void ReportError(const std::string& where, const std::string& message);

// The same report; returns the caller's neutral value unchanged.
template <class T>
T ReportError(const std::string& where, T fallback, const std::string& message)
{
    ReportError(where, message);
    return fallback;
}
