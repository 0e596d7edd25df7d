#pragma once
// A dialog's "open" state that also keeps the count of open dialogs. Every handler of the router
// returns at once while its dialog is closed, so a tick in which the count is 0 skips them all
// with one load instead of ten calls. Main thread only.

#include "Main/Types/QTypes.h"

class DialogOpenFlag
{
public:
    constexpr DialogOpenFlag() = default;
    DialogOpenFlag(const DialogOpenFlag&) = delete;
    // Takes the other's state, as a chain of assignments of BIT does.
    DialogOpenFlag& operator=(const DialogOpenFlag& other) { return *this = BIT(other); }
    ~DialogOpenFlag() { *this = false; }

    DialogOpenFlag& operator=(BIT open)
    {
        if (open != open_) {
            open_ = open;
            open ? ++openCount : --openCount;
        }
        return *this;
    }
    operator BIT() const { return open_; }

    // How many dialogs are open now.
    static U32 Count() { return openCount; }

private:
    BIT open_ = false;
    static inline U32 openCount = 0;
};
