#pragma once

#include "platform/messages.h"

// The copy worker's synchronous messages to the main window.
//
// WM_COPYPROGRESS: after every chunk of a file; wParam 2048 for each block the chunk held (the
// final empty read of a file counts one), lParam the job's total. The answer is 0 when the window
// took every block; a window whose job was paused meanwhile takes fewer and answers their bytes
// (a multiple of 2048), and the worker sends the rest once the job goes on. The worker goes on
// copying while the window handles it, and takes the answer before its next message.
// WM_COPYDONE: once, after the last entry; wParam 1, lParam 1.
// WM_COPYSTOPPED: once, when an error ended the job early; wParam the index of the entry that
// failed (the entry count when the error lay outside every entry), lParam 0. The worker's
// StopReason() holds the error text.
constexpr unsigned WM_COPYPROGRESS = platform::WM_USER + 6;
constexpr unsigned WM_COPYDONE = platform::WM_USER + 8;
constexpr unsigned WM_COPYSTOPPED = platform::WM_USER + 9;
