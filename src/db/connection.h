// Taking the library's locks: the poisoned-lock rule and the lease a store operation runs on.
#pragma once

#include <exception>
#include <mutex>

#include "common/result.h"
#include "db/db_state.h"

namespace tobrisk {

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

/// Holds one of DbState's locks; marks it poisoned when released by an escaping exception.
class HeldLock {
public:
    HeldLock(std::mutex& mutex, bool& poisoned)
        : m_lock(mutex), m_poisoned(&poisoned), m_exceptions(std::uncaught_exceptions()) {}
    HeldLock(HeldLock&& other) noexcept = default;
    HeldLock& operator=(HeldLock&&) = delete;
    ~HeldLock() {
        if (m_lock.owns_lock() && std::uncaught_exceptions() > m_exceptions) *m_poisoned = true;
    }

private:
    std::unique_lock<std::mutex> m_lock;
    bool* m_poisoned;
    int m_exceptions;
};

/// Takes `mutex`, or fails with the poisoned-lock text (the lock is released again).
inline Result<HeldLock> take_lock(std::mutex& mutex, bool& poisoned) {
    HeldLock held(mutex, poisoned);
    if (poisoned) return make_error(kPoisonedLockText);
    return held;
}

/// The connection lock held for one store operation, with the open connection it guards.
class ConnectionLease {
public:
    ConnectionLease(HeldLock lock, sqlite3* db) : m_lock(std::move(lock)), m_db(db) {}
    sqlite3* get() const { return m_db; }

private:
    HeldLock m_lock;
    sqlite3* m_db;
};

/// Takes the connection lock; the slot may be empty when the caller did not open it first.
Result<ConnectionLease> lock_connection(DbState& state);

}  // namespace tobrisk
