// sanitizer.h - marks recycled cells as unaddressable under AddressSanitizer,
// so a use of a freed object or block is reported even though the memory is pooled.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define GM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define GM_POISON(p, n) ((void)(p), (void)(n))
#define GM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
