#pragma once
// The calls of one thread to the data server. Every call goes out on a main
// context of the caller's own (never the program's default one, which the
// user-interface thread runs) and is waited for with a limit: a data server
// that does not answer in time gives CComError (com_codes::kTimeout), one
// that ends or refuses gives CComError (com_codes::kFail) with its message,
// and a raised stop flag (SetDataServerStopFlag) ends the wait at once with
// com_codes::kAbort. A time-out, and a failure because the data server, its
// factory or the bus is gone, are CComError::Unreachable: no later call of
// the connection can succeed. Only the thread that made the loop may use it.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

typedef struct _GMainContext GMainContext;
typedef struct _GCancellable GCancellable;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GObject GObject;
typedef struct _GError GError;
typedef void (*GAsyncReadyCallback)(GObject*, GAsyncResult*, void*);

namespace tarnwel {

// The stop flag that the waits of this thread watch (none: null): the
// thread's stop flag of platform/base/StopFlag.h, which a replication sets to
// its abort flag for its length, so that Stop ends a wait at once.
void SetDataServerStopFlag(const std::atomic<bool>* flag);
const std::atomic<bool>* DataServerStopFlag();

class CEdsLoop {
public:
    explicit CEdsLoop(std::chrono::milliseconds limit);
    ~CEdsLoop();
    CEdsLoop(const CEdsLoop&) = delete;
    CEdsLoop& operator=(const CEdsLoop&) = delete;

    GMainContext* Context() const { return m_context; }

    // Starts an asynchronous call with `start(cancellable, callback, data)`
    // and waits for its result, which `finish(result, &error)` takes; raises
    // the call's error, described as `what`. A failure that does not tell
    // whether the data server is still there (a bare "failed" of the bus
    // layer) is decided by `stillServed`, a cheap call of the same
    // connection that says whether it is answered; without one, such a
    // failure counts as the data server gone.
    using StartFn = std::function<void(GCancellable*, GAsyncReadyCallback, void*)>;
    using FinishFn = std::function<bool(GAsyncResult*, GError**)>;
    using ProbeFn = std::function<bool()>;
    void Call(const std::string& what, const StartFn& start, const FinishFn& finish, const ProbeFn& stillServed = {});

    // The CComError of a failed call: kFail with the server's message,
    // Unreachable when the error says that the data server is gone (or,
    // when it does not tell, `stillServed` says so).
    [[noreturn]] static void Fail(const std::string& what, GError* error, const ProbeFn& stillServed = {});

private:
    GMainContext* m_context;
    std::chrono::milliseconds m_limit;
};

} // namespace tarnwel
