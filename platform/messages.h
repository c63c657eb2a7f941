#pragma once

#include <cstdint>
#include <functional>

// The window messages the program exchanges, with their Windows numbers.
namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// A device message's LPARAM names the drives it is about, one bit per letter (bit 0 = a:), as
// a volume's broadcast on Windows does.
constexpr LPARAM DriveUnitMask(char letter) {
    return letter >= 'a' && letter <= 'z' ? LPARAM{1} << (letter - 'a') : 0;
}
constexpr bool UnitMaskNames(LPARAM units, char letter) {
    return (units & DriveUnitMask(letter)) != 0;
}

// Something that handles window messages: a window of the program.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual LRESULT WndProc(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
};

// The synchronous SendMessage: returns after the target has handled the message on its own
// thread. The GUI's implementation is a blocking cross-thread call; a headless one calls
// straight through.
class MessageSender {
public:
    virtual ~MessageSender() = default;
    virtual LRESULT SendMessage(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
    // Runs `task` on the target's thread and returns when it is done.
    virtual void RunOnTargetThread(const std::function<void()>& task) = 0;

    // A SendMessage in two halves, so that the sender can go on working while the target
    // handles it: BeginSend has `before` (when set) and then the message handled on the target's
    // thread, and EndSend returns the message's answer. The sender ends each send before it
    // calls anything else here. This one handles both at once, when it begins; a sender to
    // another thread may return from BeginSend as soon as the message is on its way.
    virtual void BeginSend(unsigned message, WPARAM wParam, LPARAM lParam,
                           std::function<void()> before) {
        RunOnTargetThread([&] {
            if (before)
                before();
            begunAnswer_ = SendMessage(message, wParam, lParam);
        });
    }
    virtual LRESULT EndSend() { return begunAnswer_; }

private:
    LRESULT begunAnswer_ = 0;
};

} // namespace platform
