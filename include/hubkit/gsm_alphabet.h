// The GSM 7-bit default alphabet (3GPP TS 23.038): the main table, the
// extension table reached through the escape code 0x1B, and a reverse
// index from a UCS-2 unit to its code. One table for every converter of
// the base library and the phone service framework; each converter decides
// what a decoded lone escape reads as.
//
// C++ only; the tables are constants compiled into each user, so the base
// library exports nothing for them.
#ifndef HUBKIT_GSM_ALPHABET_H
#define HUBKIT_GSM_ALPHABET_H

#ifdef __cplusplus

namespace hk::gsm {

// The escape to the extension table.
constexpr unsigned char kEscape = 0x1B;

// The main table by code. Position 0x1B holds the escape itself: it stands
// for no character and is never the code of one.
inline constexpr unsigned short kMain[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,  // 00
    0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5,  // 08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,  // 10
    0x03A3, 0x0398, 0x039E, 0x001B, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,  // 58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,  // 78
};

// The extension table: code after the escape, and its character.
struct ExtEntry {
    unsigned char code;
    unsigned short ch;
};
inline constexpr ExtEntry kExt[10] = {
    {0x14, 0x005E}, {0x28, 0x007B}, {0x29, 0x007D}, {0x2F, 0x005C}, {0x3C, 0x005B},
    {0x3D, 0x007E}, {0x3E, 0x005D}, {0x40, 0x007C}, {0x0A, 0x000C}, {0x65, 0x20AC},
};

// Character of an extension code, or 0 when it has none.
constexpr unsigned extChar(unsigned char code) {
    for (const ExtEntry &e : kExt)
        if (e.code == code) return e.ch;
    return 0;
}

// What a unit encodes as: kNone, a main-table code (0x00-0x7F, never the
// escape), or kExtFlag | the extension code.
constexpr short kNone = -1;
constexpr short kExtFlag = 0x100;

namespace detail {

// The reverse index: direct for units below 0x100, a sorted list of the
// few characters above, searched by halves.
struct Reverse {
    short low[0x100];
    unsigned short highUnit[16];
    short highCode[16];
    int highCount;
};

constexpr void addEntry(Reverse &r, unsigned u, short code) {
    if (u < 0x100) {
        r.low[u] = code;
        return;
    }
    int at = r.highCount++;
    while (at > 0 && r.highUnit[at - 1] > u) {
        r.highUnit[at] = r.highUnit[at - 1];
        r.highCode[at] = r.highCode[at - 1];
        --at;
    }
    r.highUnit[at] = static_cast<unsigned short>(u);
    r.highCode[at] = code;
}

constexpr Reverse buildReverse() {
    Reverse r{};
    for (short &c : r.low) c = kNone;
    for (int c = 0; c < 128; ++c)
        if (c != kEscape) addEntry(r, kMain[c], static_cast<short>(c));
    for (const ExtEntry &e : kExt) addEntry(r, e.ch, static_cast<short>(kExtFlag | e.code));
    return r;
}

inline constexpr Reverse kReverse = buildReverse();
static_assert(kReverse.highCount <= 16, "reverse index of the alphabet is too small");

}  // namespace detail

// The code of a UCS-2 unit: kNone, a main code, or kExtFlag | extension code.
constexpr short codeOf(unsigned u) {
    if (u < 0x100) return detail::kReverse.low[u];
    int lo = 0, hi = detail::kReverse.highCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (detail::kReverse.highUnit[mid] < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < detail::kReverse.highCount && detail::kReverse.highUnit[lo] == u)
        return detail::kReverse.highCode[lo];
    return kNone;
}

namespace detail {

// Every character of both tables is found at its own code.
constexpr bool reverseMatchesTables() {
    for (int c = 0; c < 128; ++c)
        if (c != kEscape && codeOf(kMain[c]) != c) return false;
    for (const ExtEntry &e : kExt)
        if (codeOf(e.ch) != (kExtFlag | e.code)) return false;
    return codeOf(kEscape) == kNone;
}
static_assert(reverseMatchesTables(), "reverse index of the alphabet disagrees with its tables");

}  // namespace detail

}  // namespace hk::gsm

#endif  // __cplusplus

#endif
