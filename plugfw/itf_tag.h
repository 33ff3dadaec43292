// The kind tag that sits in the 4 bytes just before word 0 of a host table.
// On a 64-bit build a zero half pads the tag to a whole word, so the table
// that follows is word-aligned and the tag still ends where word 0 begins.
#pragma once

#include <cstdint>

struct ItfTagWord {
#if UINTPTR_MAX > 0xFFFFFFFFu
    uint32_t pad = 0;
#endif
    uint32_t tag = 0;
};

// Clears a tag in a destructor. The store is volatile so the compiler keeps
// it although the object's lifetime ends right after.
inline void ItfTag_clear(uint32_t &tag) { *static_cast<volatile uint32_t *>(&tag) = 0; }
