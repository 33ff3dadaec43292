// Small helpers of the SMS and codec suites: hexadecimal text and UCS-2
// byte pairs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sms_test {

inline std::vector<unsigned char> hex(const std::string &text) {
    std::vector<unsigned char> out;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    int hi = -1;
    for (char c : text) {
        int v = nib(c);
        if (v < 0) continue;  // blanks between octets
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<unsigned char>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

inline std::string toHex(const unsigned char *p, int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string toHex(const std::vector<unsigned char> &v) {
    return toHex(v.data(), static_cast<int>(v.size()));
}

// UCS-2 byte pairs, high byte first.
inline std::vector<unsigned char> ucs2(std::initializer_list<unsigned> units) {
    std::vector<unsigned char> out;
    for (unsigned u : units) {
        out.push_back(static_cast<unsigned char>(u >> 8));
        out.push_back(static_cast<unsigned char>(u & 0xFF));
    }
    return out;
}

inline std::vector<unsigned> units(const unsigned char *p, int n) {
    std::vector<unsigned> out;
    for (int i = 0; i < n; ++i) out.push_back((unsigned(p[2 * i]) << 8) | p[2 * i + 1]);
    return out;
}

}  // namespace sms_test
