// The libFuzzer entry of one fuzz target: the build names the check to run (ZIZEZIR_FUZZ_ENTRY).
// A broken promise aborts, so libFuzzer keeps the input as a crash.
#ifdef ZIZEZIR_FUZZ_APP
#include "FuzzEntriesApp.h"
#else
#include "FuzzEntries.h"
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (zz::fuzz::Finding finding = zz::fuzz::ZIZEZIR_FUZZ_ENTRY(bytes)) {
        std::fprintf(stderr, "zizezir fuzz finding: %s\n", finding->c_str());
        std::abort();
    }
    return 0;
}
