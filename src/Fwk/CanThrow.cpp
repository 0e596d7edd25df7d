/*
 * Counts the open handling scopes and names the exception that ends the program. A CanThrowScope
 * raises and lowers the count, and a checked result's destructor calls CanThrowCheck, which throws
 * fatalexception at zero. That constructor also copies its text into a static buffer, where
 * Terminate finds it when no current exception is left.
 */
#include "Fwk/CanThrow.h"

#include "Fwk/Log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace
{
constinit S32 Depth = 0;
constinit char FatalText[512] = {};

// An exception nothing handled: write its text where the log is and end through abort.
[[noreturn]] void Terminate()
{
    const char* kind = "unknown exception";
    std::string text;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const fatalexception& e) {
            kind = "fatalexception", text = e.message;
        } catch (const exception& e) {
            kind = "exception", text = e.message;
        } catch (const std::exception& e) {
            kind = "std::exception", text = e.what();
        } catch (...) {
        }
    } else if (FatalText[0]) {
        // Thrown where nothing could catch it (a destructor inside a noexcept frame).
        kind = "fatalexception", text = FatalText;
    }
    LogLine(std::string("CRITICAL ERROR: ") + kind + ": " + text);
    std::abort();
}

// The initialiser is what installs the handler; nothing reads the variable.
[[maybe_unused]] const std::terminate_handler InstalledTerminate = std::set_terminate(Terminate);
} // namespace

fatalexception::fatalexception(std::string text) : message(std::move(text))
{
    // Text beyond 511 characters is cut off.
    std::snprintf(FatalText, sizeof FatalText, "%s", message.c_str());
}

const char* LastFatalText() { return FatalText; }

void CanThrowEnter() { ++Depth; }
void CanThrowLeave() { --Depth; }
S32 CanThrowDepth() { return Depth; }

void CanThrowCheck(const char* message) noexcept(false)
{
    if (Depth == 0)
        throw fatalexception(message);
}
