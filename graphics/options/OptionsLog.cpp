/*
 * Passes option log records to one program-wide handler, or to standard error while none is set,
 * with a single mutex guarding the handler.
 */
#include "graphics/options/OptionsLog.h"

#include <iostream>
#include <mutex>

namespace Velt::Graphics {

namespace {

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

OptionsLogHandler& Handler() {
    static OptionsLogHandler handler;
    return handler;
}

} // namespace

OptionsLogHandler SetOptionsLogHandler(OptionsLogHandler handler) {
    std::lock_guard<std::mutex> guard(HandlerLock());
    OptionsLogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void LogOptionsRecord(const std::string& text) {
    OptionsLogHandler handler;
    {
        // Copied under the lock but called after its release, so a handler may itself log or
        // install another handler without deadlocking.
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = Handler();
    }
    if (handler) {
        handler(text);
    } else {
        std::cerr << text << '\n';
    }
}

} // namespace Velt::Graphics
