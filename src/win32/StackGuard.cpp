// The stack protector's guard and check, for the code built with -fstack-protector-strong.
//
// GCC's libssp would give both, but it draws the guard through CryptAcquireContext, which loads a
// cryptographic service provider at every start (27 to 44 ms for that call under Wine). rand_s draws
// from the same system generator (RtlGenRandom) without loading anything. A failed check ends the
// process at once, as the system's own stack cookie check does: a fast fail where the system has it
// (Windows 8 and later, reported as STATUS_STACK_BUFFER_OVERRUN), else the same status through
// TerminateProcess. Nothing of the damaged stack runs after it, no handler and no destructor.
#define _CRT_RAND_S
#include <windows.h>

#include <cstdint>
#include <cstdlib>

extern "C" {

// What the compiler compares each protected frame's copy with. Its low byte is zero, as the drawn one's
// is, so that a string function that reads past a buffer stops before the rest of it.
std::uintptr_t __stack_chk_guard = 0x2b99'2ddf'a232'4900u;

[[noreturn]] void __stack_chk_fail() {
    constexpr DWORD kFastFailAvailable = 23; // PF_FASTFAIL_AVAILABLE
    if (IsProcessorFeaturePresent(kFastFailAvailable))
        asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE));
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
    __builtin_unreachable();
}
}

namespace {

// Before every other constructor of the program. Itself unprotected: it changes the guard that its own
// frame would be checked against.
__attribute__((constructor(101), no_stack_protector)) void DrawStackGuard() {
    unsigned int high = 0;
    unsigned int low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0)
        return; // the fixed guard above stays
    const std::uintptr_t drawn = (std::uintptr_t{high} << 32 | low) & ~std::uintptr_t{0xff};
    if (drawn != 0)
        __stack_chk_guard = drawn;
}

} // namespace
