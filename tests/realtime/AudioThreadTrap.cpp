/*
 * Counts the allocations, locks and system calls a thread makes between begin and end, by defining
 * the C library's functions and operator new and delete itself. A replacement reports to note and
 * then passes the call on, so the program behaves as before. Allocations go to glibc's own entry
 * points, the other calls to the next definition that dlsym finds. The flag and the counts belong
 * to each thread, so begin and end must be called on the thread under test, and other threads are
 * not counted.
 */
#include "AudioThreadTrap.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

// glibc's allocator under its internal names. Looking malloc up through dlsym instead could
// recurse, since dlsym may allocate. Linking therefore needs glibc.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// Off in every new thread until that thread calls begin.
thread_local bool trapping = false;
thread_local audiothreadtrap::Counts counts;

// Set TRUKO_TRAP_ABORT=1 to stop at the first offending call (run under a debugger for its stack).
const bool abortOnViolation = std::getenv ("TRUKO_TRAP_ABORT") != nullptr;

// Runs inside malloc and the lock functions, so it must not allocate or lock. It keeps only the
// pointer what, which is why callers pass string literals.
void note (int audiothreadtrap::Counts::*field, const char* what)
{
    if (! trapping)
        return;
    if (abortOnViolation)
        std::abort();
    // The counts go on rising while first keeps the earliest name: a malloc followed by a mutex
    // lock gives allocations 1, locks 1 and first "malloc".
    ++(counts.*field);
    if (counts.first == nullptr)
        counts.first = what;
}

void noteAllocation (const char* what) { note (&audiothreadtrap::Counts::allocations, what); }
void noteLock (const char* what) { note (&audiothreadtrap::Counts::locks, what); }
void noteSystemCall (const char* what) { note (&audiothreadtrap::Counts::systemCalls, what); }

template <typename Fn>
Fn next (const char* name)
{
    // RTLD_NEXT searches the libraries after this one. A default search could return the
    // replacement itself, which would then call itself forever.
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}
} // namespace

namespace audiothreadtrap
{
void begin()
{
    // Clears the previous run's counts, so end must be read before the next begin.
    counts = {};
    trapping = true;
}

Counts end()
{
    trapping = false;
    return counts;
}
} // namespace audiothreadtrap

//==============================================================================
// Allocator
extern "C"
{
void* malloc (size_t size)
{
    noteAllocation ("malloc");
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    noteAllocation ("calloc");
    return __libc_calloc (n, size);
}

void* realloc (void* p, size_t size)
{
    noteAllocation ("realloc");
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null does nothing, so it is not counted.
    if (p != nullptr)
        noteAllocation ("free");
    __libc_free (p);
}

int posix_memalign (void** out, size_t alignment, size_t size)
{
    noteAllocation ("posix_memalign");
    auto* p = __libc_memalign (alignment, size);
    // Failure is reported through the return value, and *out is written only on success.
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation ("aligned_alloc");
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation ("memalign");
    return __libc_memalign (alignment, size);
}

//==============================================================================
// Locks and waits
int pthread_mutex_lock (pthread_mutex_t* m)
{
    noteLock ("pthread_mutex_lock");
    // Looked up on the first call and kept for later ones, as in the functions below.
    static auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    return real (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    // Counted even though it never waits for the mutex.
    noteLock ("pthread_mutex_trylock");
    static auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    return real (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    noteLock ("pthread_rwlock_rdlock");
    static auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    return real (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    noteLock ("pthread_rwlock_wrlock");
    static auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    return real (l);
}

int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    noteLock ("pthread_cond_wait");
    static auto real = next<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    return real (c, m);
}

int pthread_cond_signal (pthread_cond_t* c)
{
    // Signalling does not wait, but it may enter the kernel to wake a thread, so it counts as a
    // system call and not as a lock.
    noteSystemCall ("pthread_cond_signal");
    static auto real = next<int (*) (pthread_cond_t*)> ("pthread_cond_signal");
    return real (c);
}

int pthread_cond_broadcast (pthread_cond_t* c)
{
    noteSystemCall ("pthread_cond_broadcast");
    static auto real = next<int (*) (pthread_cond_t*)> ("pthread_cond_broadcast");
    return real (c);
}

int sem_post (sem_t* s)
{
    noteSystemCall ("sem_post");
    static auto real = next<int (*) (sem_t*)> ("sem_post");
    return real (s);
}

//==============================================================================
// System calls that block or talk to other threads
int sched_yield()
{
    noteSystemCall ("sched_yield");
    static auto real = next<int (*)()> ("sched_yield");
    return real();
}

int nanosleep (const timespec* req, timespec* rem)
{
    noteSystemCall ("nanosleep");
    static auto real = next<int (*) (const timespec*, timespec*)> ("nanosleep");
    return real (req, rem);
}

int clock_nanosleep (clockid_t clock, int flags, const timespec* req, timespec* rem)
{
    noteSystemCall ("clock_nanosleep");
    static auto real = next<int (*) (clockid_t, int, const timespec*, timespec*)> ("clock_nanosleep");
    return real (clock, flags, req, rem);
}

int usleep (useconds_t us)
{
    noteSystemCall ("usleep");
    static auto real = next<int (*) (useconds_t)> ("usleep");
    return real (us);
}

ssize_t write (int fd, const void* data, size_t size)
{
    noteSystemCall ("write");
    static auto real = next<ssize_t (*) (int, const void*, size_t)> ("write");
    return real (fd, data, size);
}

ssize_t read (int fd, void* data, size_t size)
{
    noteSystemCall ("read");
    static auto real = next<ssize_t (*) (int, void*, size_t)> ("read");
    return real (fd, data, size);
}
} // extern "C"

//==============================================================================
// operator new and delete go through malloc and free above; replaced here as well so that a
// standard library built with its own allocator entry points is still seen.
void* operator new (size_t size)
{
    // Calls __libc_malloc directly, so one new is counted once, under this name, and not a second
    // time as malloc.
    noteAllocation ("operator new");
    // new must return a usable pointer even for size 0, while malloc (0) may return null.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Counted by the forwarded call, so an array new appears as "operator new".
void* operator new[] (size_t size) { return operator new (size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept { noteAllocation ("operator new"); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { noteAllocation ("operator new[]"); return __libc_malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { if (p != nullptr) noteAllocation ("operator delete"); __libc_free (p); }
void operator delete[] (void* p) noexcept { operator delete (p); }
// The size is not needed, since the allocator keeps track of it.
void operator delete (void* p, size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, size_t) noexcept { operator delete (p); }
