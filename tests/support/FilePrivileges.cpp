/*
 * Runs f on a new thread whose effective capabilities lose the two file-access overrides, then
 * joins that thread. The caller's thread keeps its own capabilities.
 */
#include "FilePrivileges.h"

#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

void withoutFilePrivileges(const std::function<void()> &f)
{
    std::thread t([&f] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        // If capget fails, f still runs, without any change to the thread's privileges.
        if (::syscall(SYS_capget, &header, caps) == 0) {
            caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, caps);
        }
        f();
    });
    t.join();
}
