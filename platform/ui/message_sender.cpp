#include "platform/ui/message_sender.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define QUILLMERE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLMERE_THREAD_SANITIZER 1
#endif
#endif
#ifdef QUILLMERE_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace platform::ui {
namespace {

using Clock = std::chrono::steady_clock;

// How long the window's thread waits for the next message before it returns to its event loop,
// and the longest it answers messages without painting or reading input.
constexpr auto AnswerWindow = std::chrono::microseconds(200);
constexpr auto AnswerSlice = std::chrono::milliseconds(8);
// The wait for a sender whose last two messages came less than this apart. Between two small
// songs from a fast disk a worker creates and names a file, a few hundred microseconds, and a
// return to the loop in between cost it a wake-up and a paint per song. The window's thread
// sleeps through that wait: spinning, it took a core from the worker on a busy machine.
constexpr auto QuickSenderWindow = std::chrono::milliseconds(2);
// How long either side spins for its partner before it sleeps. When both threads run, an answer
// comes within a microsecond or two; for the first part of the window the spinning thread keeps
// its core, then it yields it, since on a machine busier than its cores the partner may be
// waiting for this very core.
constexpr auto SpinWindow = std::chrono::microseconds(200);
constexpr auto PauseWindow = std::chrono::microseconds(2);

void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until `ready()` or the deadline; true when ready. The clock is read only now and then:
// a reading costs more than a look at the mailbox.
template <typename Ready> bool SpinUntil(Ready ready, Clock::time_point deadline) {
    const auto pauseEnd = std::min(Clock::now() + PauseWindow, deadline);
    bool yielding = false;
    for (unsigned spins = 1;; ++spins) {
        if (ready())
            return true;
        if (yielding)
            std::this_thread::yield();
        else
            CpuPause();
        if (spins % 32 == 0) {
            const auto now = Clock::now();
            if (now >= deadline)
                return ready();
            yielding = now >= pauseEnd;
        }
    }
}

// Sleeps while `word` holds `seen`, until woken or the deadline. std::atomic::wait has no
// deadline, so this is the kernel's own wait on the same word.
void SleepWhile(std::atomic<int>& word, int seen, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return;
    const timespec timeout{static_cast<time_t>(left / 1'000'000'000), left % 1'000'000'000};
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr,
            0);
}

void WakeSleepers(std::atomic<int>& word) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
            0);
}

// Asks the window's thread to answer what is posted; sent from the sender's thread.
const QEvent::Type DrainRequest = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt's event queue is not built with ThreadSanitizer, which then cannot see that a posted event
// is handled after it was posted: these tell it, for the event's own memory.
#ifdef QUILLMERE_THREAD_SANITIZER
void PostedBy(void* event) {
    __tsan_release(event);
}
void HandledAfterPosting(void* event) {
    __tsan_acquire(event);
}
#else
void PostedBy(void*) {}
void HandledAfterPosting(void*) {}
#endif

} // namespace

QtMessageSender::QtMessageSender(MessageTarget& target, QObject* parent)
    : QObject(parent), target_(target) {}

QtMessageSender::~QtMessageSender() {
    Close();
}

LRESULT QtMessageSender::SendMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (QThread::currentThread() == thread())
        return target_.WndProc(message, wParam, lParam);
    std::lock_guard sending(senders_);
    return Post(message, wParam, lParam, nullptr, nullptr) ? AwaitAnswer() : 0;
}

void QtMessageSender::RunOnTargetThread(const std::function<void()>& task) {
    if (QThread::currentThread() == thread()) {
        task();
        return;
    }
    std::lock_guard sending(senders_);
    if (Post(0, 0, 0, &task, nullptr))
        AwaitAnswer();
}

void QtMessageSender::BeginSend(unsigned message, WPARAM wParam, LPARAM lParam,
                                std::function<void()> before) {
    if (QThread::currentThread() == thread()) {
        if (before)
            before();
        ownThreadAnswer_ = target_.WndProc(message, wParam, lParam);
        return;
    }
    begun_ = std::unique_lock(senders_);
    begunBefore_ = std::move(before);
    begunPosted_ = Post(message, wParam, lParam, nullptr, begunBefore_ ? &begunBefore_ : nullptr);
}

LRESULT QtMessageSender::EndSend() {
    if (QThread::currentThread() == thread())
        return ownThreadAnswer_; // handled when it was begun
    const LRESULT answer = begunPosted_ ? AwaitAnswer() : 0;
    begunPosted_ = false;
    begunBefore_ = nullptr;
    begun_.unlock();
    return answer;
}

bool QtMessageSender::Post(unsigned message, WPARAM wParam, LPARAM lParam,
                           const std::function<void()>* task, const std::function<void()>* before) {
    if (closed_)
        return false;
    message_ = message;
    wParam_ = wParam;
    lParam_ = lParam;
    task_ = task;
    before_ = before;
    state_.store(Posted);
    if (windowAsleep_.load())
        WakeSleepers(state_);
    if (!draining_.load())
        QueueDrain();
    // The window closed while this was being posted: take the message back unless answered.
    if (closed_) {
        int expected = Posted;
        if (state_.compare_exchange_strong(expected, Empty))
            return false;
    }
    return true;
}

LRESULT QtMessageSender::AwaitAnswer() {
    SpinUntil([this] { return state_.load() == Handled; }, Clock::now() + SpinWindow);
    for (int state = state_.load(); state != Handled; state = state_.load())
        state_.wait(state);
    const LRESULT result = result_;
    state_.store(Empty);
    return result;
}

void QtMessageSender::QueueDrain() {
    if (drainQueued_.exchange(true))
        return;
    auto* request = new QEvent(DrainRequest);
    PostedBy(request);
    QCoreApplication::postEvent(this, request);
}

bool QtMessageSender::event(QEvent* event) {
    HandledAfterPosting(event);
    if (event->type() != DrainRequest)
        return QObject::event(event);
    Drain();
    return true;
}

bool QtMessageSender::HandlePosted() {
    int expected = Posted;
    if (!state_.compare_exchange_strong(expected, Handling))
        return false;
    LRESULT result = 0;
    if (!closed_) {
        if (task_) {
            (*task_)();
        } else {
            if (before_)
                (*before_)();
            result = target_.WndProc(message_, wParam_, lParam_);
        }
    }
    Answer(result);
    return true;
}

// On the window's thread, for the message in handling. Only this thread moves the state on from
// Handling, and the sender does not touch it before Handled.
void QtMessageSender::Answer(LRESULT result) {
    if (state_.load() != Handling)
        return; // Close() answered it while it was handled
    result_ = result;
    state_.store(Handled);
    state_.notify_one();
}

void QtMessageSender::Drain() {
    drainQueued_ = false;
    draining_ = true;
    const auto start = Clock::now();
    const auto sliceEnd = start + AnswerSlice;
    // The message that woke this thread came that long after the last one was answered.
    bool quickSender = start - lastAnswered_ < QuickSenderWindow;
    for (unsigned handled = 1;; ++handled) {
        if (HandlePosted()) {
            if (handled % 256 == 0 && Clock::now() >= sliceEnd)
                break;
            continue;
        }
        lastAnswered_ = Clock::now();
        const auto waitEnd =
            std::min(lastAnswered_ + (quickSender ? QuickSenderWindow : AnswerWindow), sliceEnd);
        quickSender = AwaitPost(waitEnd);
        if (!quickSender)
            break;
    }
    draining_ = false;
    // A message posted while this thread was about to stop answering found it still answering.
    if (state_.load() == Posted)
        QueueDrain();
}

bool QtMessageSender::AwaitPost(Clock::time_point deadline) {
    const auto posted = [this] { return state_.load() == Posted; };
    if (SpinUntil(posted, std::min(Clock::now() + PauseWindow, deadline)))
        return true;
    // A sender that stores Posted after this flag is set sees it and wakes this thread; one that
    // stored it before is seen by the check below.
    windowAsleep_.store(true);
    for (int state = state_.load(); state != Posted && Clock::now() < deadline;
         state = state_.load())
        SleepWhile(state_, state, deadline);
    windowAsleep_.store(false);
    return posted();
}

void QtMessageSender::Close() {
    closed_ = true;
    int expected = Posted;
    if (state_.compare_exchange_strong(expected, Handling)) {
        Answer(0);
    } else if (expected == Handling && task_ == nullptr && before_ == nullptr) {
        // A message's handler works on copies of its values; a task in progress, or the text
        // shown before a message, may still use what its sender holds, so that sender waits for
        // its end.
        Answer(0);
    }
}

bool QtMessageSender::SenderWaiting() const {
    const int state = state_.load();
    return state == Posted || state == Handling;
}

} // namespace platform::ui
