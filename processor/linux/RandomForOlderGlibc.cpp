// [Linux] The C++ runtime linked into our binaries takes std::random_device's numbers from
// arc4random, which the C library has only from glibc 2.36 on. Defined here, inside the binary,
// they load on systems with glibc 2.35 too (Ubuntu 22.04), with numbers from the kernel.

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

// Hidden: it answers this binary's own calls only, never the C library's or a host's.
extern "C" __attribute__ ((visibility ("hidden"))) std::uint32_t arc4random() noexcept
{
    std::uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*> (&value);
    for (std::size_t got = 0; got < sizeof (value);)
    {
        const auto n = getrandom (bytes + got, sizeof (value) - got, 0);
        if (n > 0)
            got += static_cast<std::size_t> (n);
        else if (n < 0 && errno != EINTR)
            break; // no kernel source: what is there is as good as any
    }
    return value;
}
