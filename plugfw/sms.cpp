#include "sms.h"

#include <string.h>

#include "hubkit/cs_util.h"
#include "hubkit/gsm_util.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "smsalph.h"

namespace {

const int kMaxUd = 140;        // octets of user data in one TPDU
const int kUcsRoom = 161;      // UCS-2 units of one message text, with the terminator
const int kCodeRoom = 161;     // alphabet codes, with the terminator
const int kAddrRoom = 42;      // at most 41 characters and the 0
const int kMaxAddrDigits = 20; // semi-octets of a TP address value (10 octets)

int fail(int line) {
    Stdout_printf("Trace: %s, %d\n", "sms", line);
    return HK_ERR_BAD_ARG;
}

// Bits that bring h header octets to a septet boundary.
inline int fillBitsFor(int h) { return h ? (7 - (8 * h) % 7) % 7 : 0; }

// Length of the record's text as a zero-terminated string inside its array.
inline int textLen(const SmsRecord *rec) {
    const void *end = memchr(rec->text, 0, sizeof rec->text);
    return end ? static_cast<int>(static_cast<const char *>(end) - rec->text)
               : static_cast<int>(sizeof rec->text);
}

// The address field of the record's address (copied so that an address
// without its terminating 0 is never read past its array).
int encodeAddress(const SmsRecord *rec, unsigned char *out, int size) {
    char number[sizeof rec->address + 1];
    memcpy(number, rec->address, sizeof rec->address);
    number[sizeof rec->address] = 0;
    int n = GsmUtil_encNo(number, GSMUTIL_NO_TP, out, size);
    return n < 0 ? HK_ERR_BAD_ARG : n;
}

// Whether a DCS marks its user data as compressed (general data coding
// groups 00xx and 01xx, bit 5).
inline bool isCompressed(uint8_t dcs) { return (dcs & 0x80) == 0 && (dcs & 0x20) != 0; }

// The address field at field (len octets available) into the record's
// address: the field's octets, or -81 for a length beyond the field's
// maximum or past the PDU.
int decodeAddress(const unsigned char *field, int len, char *out) {
    if (len < 1 || field[0] > kMaxAddrDigits) return HK_ERR_BAD_ARG;
    int n = GsmUtil_decNo(field, len, GSMUTIL_NO_TP, out, kAddrRoom);
    return n < 0 ? HK_ERR_BAD_ARG : n;
}

// A time stamp of 7 semi-octet octets into t. A stamp whose date and time
// semi-octets are not decimal digits, or whose month, day, hour, minute or
// second is out of range, is unreadable: t stays zero (no time stamp),
// never a date made up from the digits. The zone octet is read as it is.
void decodeStamp(const unsigned char *in, GsmObsTime *t) {
    memset(t, 0, sizeof *t);
    for (int i = 0; i < 6; ++i)
        if ((in[i] & 0x0F) > 9 || (in[i] >> 4) > 9) {
            Stdout_printf("Trace: %s, %d\n", "sms", 66);
            return;
        }
    GsmObsTime d;
    GsmUtil_decObsTime(in, 7, &d);
    if (d.month > 12 || d.day > 31 || d.hour > 23 || d.minute > 59 || d.second > 59) {
        Stdout_printf("Trace: %s, %d\n", "sms", 72);
        return;
    }
    *t = d;
}

// The alphabet of a DCS: 0 GSM 7-bit, 1 8-bit data, 2 UCS-2.
int alphabetOf(uint8_t dcs) {
    // Compressed user data cannot be shown as text: they are handed on as
    // the octets they are.
    if (isCompressed(dcs)) return 1;
    // Message-waiting groups: 1100 and 1101 carry GSM 7-bit text, 1110
    // UCS-2; their bit 3 is the indication sense, not the alphabet.
    if ((dcs & 0xE0) == 0xC0) return 0;
    if ((dcs & 0xF0) == 0xE0) return 2;
    // Data coding and message class group 1111: bit 2 alone is the
    // alphabet (GSM 7-bit or 8-bit data); bit 3 is reserved.
    if ((dcs & 0xF0) == 0xF0) return (dcs & 0x04) ? 1 : 0;
    switch ((dcs >> 2) & 3) {
    case 0: return 0;
    case 2: return 2;
    default: return 1;
    }
}

}  // namespace

int Sms_getMti(uint8_t firstOctet) { return firstOctet & 3; }

uint8_t Sms_encodeVp(uint32_t m) {
    if (m == 0) return 0xA9;
    if (m <= 720) return static_cast<uint8_t>((m + 4) / 5 - 1);
    if (m <= 1440) return static_cast<uint8_t>((m - 720 + 29) / 30 + 143);
    if (m <= 43200) return static_cast<uint8_t>((m + 1439) / 1440 + 166);
    return 0xFF;
}

int Sms_encodeUd(const SmsRecord *rec, unsigned char *out, int size, uint8_t *dcs) {
    if (size < kMaxUd + 1) return fail(110);
    int h = 0;
    if (rec->hasUdh) {
        if (rec->udhLength > sizeof rec->udh) return fail(113);
        out[1] = rec->udhLength;
        memcpy(out + 2, rec->udh, rec->udhLength);
        h = rec->udhLength + 1;
    }
    int octets;
    uint8_t code;
    if (rec->isBinary) {
        int n = rec->textLength;
        if (n > static_cast<int>(sizeof rec->text)) n = sizeof rec->text;
        if (h + n > kMaxUd) return fail(123);
        memcpy(out + 1 + h, rec->text, static_cast<size_t>(n));
        out[0] = static_cast<unsigned char>(h + n);
        octets = n;
        code = 0x04;
    } else {
        unsigned char ucs[2 * kUcsRoom];
        int units = CsUtil_utf8ToUcs2(rec->text, textLen(rec), ucs, kUcsRoom);
        if (SmsAlph_isGsm(ucs, units, nullptr)) {
            unsigned char codes[kCodeRoom];
            int count = SmsAlph_fromUcs2(ucs, units, codes, kCodeRoom);
            int fill = fillBitsFor(h);
            octets = GsmUtil_enc7BitStr(codes, count, out + 1 + h, size - h - 1, fill);
            if (h + octets > kMaxUd) return fail(136);
            int packed;
            if (h) {
                packed = (octets * 8 - fill) / 7;
                if (packed > count) packed = count;
                out[0] = static_cast<unsigned char>((8 * h + 6) / 7 + packed);
            } else {
                packed = octets * 8 / 7;
                if (packed > count) packed = count;
                out[0] = static_cast<unsigned char>(packed);
            }
            code = 0x00;
        } else {
            if (h + 2 * units > kMaxUd) return fail(149);
            memcpy(out + 1 + h, ucs, static_cast<size_t>(2 * units));
            out[0] = static_cast<unsigned char>(h + 2 * units);
            octets = 2 * units;
            code = 0x08;
        }
    }
    *dcs = static_cast<uint8_t>(code | rec->dcsBits);
    return h + octets + 1;
}

int Sms_encodeSubmit(const SmsRecord *rec, unsigned char *out, int size) {
    if (size < 2) return fail(161);
    uint8_t fo = 0x11;
    if (rec->rdOrMms) fo |= 0x04;
    if (rec->replyPath) fo |= 0x80;
    if (rec->srrOrSri) fo |= 0x20;
    if (rec->hasUdh) fo |= 0x40;
    out[0] = fo;
    out[1] = rec->messageRef;
    int n = encodeAddress(rec, out + 2, size - 2);
    if (n < 0) return fail(170);
    int p = 2 + n;
    if (p + 3 > size) return fail(172);
    out[p] = rec->pid;
    out[p + 2] = Sms_encodeVp(rec->validity);
    int ud = Sms_encodeUd(rec, out + p + 3, size - p - 3, &out[p + 1]);
    if (ud < 0) return ud;
    return p + 3 + ud;
}

int Sms_encodeDeliver(const SmsRecord *rec, unsigned char *out, int size) {
    if (size < 1) return fail(181);
    uint8_t fo = 0x00;
    if (rec->rdOrMms) fo |= 0x04;
    if (rec->replyPath) fo |= 0x80;
    if (rec->srrOrSri) fo |= 0x20;
    if (rec->hasUdh) fo |= 0x40;
    out[0] = fo;
    int n = encodeAddress(rec, out + 1, size - 1);
    if (n < 0) return fail(189);
    int p = 1 + n;
    if (p + 2 > size) return fail(191);
    out[p] = rec->pid;
    int t = GsmUtil_encObsTime(&rec->scTime, out + p + 2, size - p - 2);
    if (t < 0) return fail(194);
    int q = p + 2 + t;
    int ud = Sms_encodeUd(rec, out + q, size - q, &out[p + 1]);
    if (ud < 0) return ud;
    return q + ud;
}

int Sms_encodeStatusReport(const SmsRecord *rec, unsigned char *out, int size) {
    if (size < 2) return fail(202);
    uint8_t fo = 0x02;
    if (rec->rdOrMms) fo |= 0x04;
    if (rec->replyPath) fo |= 0x20;
    if (rec->hasUdh) fo |= 0x40;
    out[0] = fo;
    out[1] = static_cast<unsigned char>(rec->srrOrSri & 0xFF);
    int n = encodeAddress(rec, out + 2, size - 2);
    if (n < 0) return fail(210);
    int p = 2 + n;
    int t = GsmUtil_encObsTime(&rec->scTime, out + p, size - p);
    if (t < 0) return fail(213);
    p += t;
    t = GsmUtil_encObsTime(&rec->dischargeTime, out + p, size - p);
    if (t < 0) return fail(216);
    p += t;
    if (p + 1 > size) return fail(218);
    out[p++] = rec->status;
    return p;
}

int Sms_encode(int type, const SmsRecord *rec, unsigned char *out, int size) {
    if (!rec || !out || size < 0) return fail(224);
    memset(out, 0, static_cast<size_t>(size));
    switch (type) {
    case SMS_DELIVER: return Sms_encodeDeliver(rec, out, size);
    case SMS_SUBMIT: return Sms_encodeSubmit(rec, out, size);
    case SMS_STATUS_REPORT: return Sms_encodeStatusReport(rec, out, size);
    default: return fail(230);
    }
}

void Sms_decodeUd(SmsRecord *rec, const unsigned char *ud, int remain, uint8_t fo, uint8_t dcs) {
    if (remain < 1) return;
    int udl = ud[0];
    const unsigned char *data = ud + 1;
    int avail = remain - 1;  // octets after TP-UDL
    if (udl == 0) return;
    int h = 0;
    if (fo & 0x40) {
        rec->hasUdh = 1;
        if (avail < 1) return;
        h = data[0] + 1;
        int copy = h;
        if (copy > static_cast<int>(sizeof rec->udh)) copy = sizeof rec->udh;
        if (copy > avail) copy = avail;
        memcpy(rec->udh, data, static_cast<size_t>(copy));
        rec->udhLength = static_cast<uint8_t>(copy);
    }
    if (dcs == 0x05) {
        dcs = 0x04;
        rec->dcsFive = 1;
        rec->dcsBits = 0x04;
    }
    int rest = avail - h;  // octets of the text present in the PDU
    if (rest < 0) rest = 0;
    const unsigned char *body = data + (h < avail ? h : avail);
    if (isCompressed(dcs)) Stdout_printf("Trace: %s, %d\n", "sms", 259);  // no text to show
    switch (alphabetOf(dcs)) {
    case 1: {
        rec->isBinary = 1;
        int n = udl - h;
        if (n > rest) n = rest;
        if (n > static_cast<int>(sizeof rec->text)) n = sizeof rec->text;
        if (n <= 0) return;
        memcpy(rec->text, body, static_cast<size_t>(n));
        rec->textLength = static_cast<uint8_t>(n);
        return;
    }
    case 2: {
        rec->isBinary = 0;
        int n = udl - h;
        if (n > rest) n = rest;
        if (n <= 0) return;
        int len = CsUtil_ucs2ToUtf8(body, n / 2, rec->text, sizeof rec->text);
        rec->textLength = static_cast<uint8_t>(len);
        return;
    }
    default: {
        rec->isBinary = 0;
        int fill = fillBitsFor(h);
        int septets = h ? udl - (8 * h + fill) / 7 : udl;
        if (septets <= 0) return;
        int octets = (7 * septets + fill + 7) / 8;
        if (octets > rest) octets = rest;
        unsigned char codes[sizeof rec->text];
        int got = GsmUtil_dec7BitStr(body, octets, codes, sizeof codes, fill);
        if (got > septets) {
            Stdout_printf("Trace: %s, %d\n", "sms", 313);
            got = septets;
            codes[got] = 0;
        }
        unsigned char ucs[2 * kUcsRoom];
        int units = SmsAlph_toUcs2(codes, got, ucs, kUcsRoom);
        int len = CsUtil_ucs2ToUtf8(ucs, units, rec->text, sizeof rec->text);
        rec->textLength = static_cast<uint8_t>(len);
        return;
    }
    }
}

int Sms_decodeSubmit(SmsRecord *rec, const unsigned char *pdu, int length) {
    memset(rec, 0, sizeof *rec);
    if (length < 2) return fail(305);
    uint8_t fo = pdu[0];
    rec->rdOrMms = (fo >> 2) & 1;
    rec->replyPath = (fo >> 7) & 1;
    rec->srrOrSri = (fo >> 5) & 1;
    rec->messageRef = pdu[1];
    int n = decodeAddress(pdu + 2, length - 2, rec->address);
    if (n < 0) return fail(312);
    int p = 2 + n;
    int vpf = (fo >> 3) & 3;
    int vpLen = vpf == 2 ? 1 : vpf == 0 ? 0 : 7;
    if (p + 2 + vpLen + 1 > length) return fail(316);  // PID, DCS, VP, UDL
    rec->pid = pdu[p];
    uint8_t dcs = pdu[p + 1];
    if (vpf == 2) rec->validity = pdu[p + 2];
    p += 2 + vpLen;
    Sms_decodeUd(rec, pdu + p, length - p, fo, dcs);
    return 0;
}

int Sms_decodeDeliver(SmsRecord *rec, const unsigned char *pdu, int length) {
    memset(rec, 0, sizeof *rec);
    if (length < 1) return fail(327);
    uint8_t fo = pdu[0];
    rec->rdOrMms = (fo >> 2) & 1;
    rec->srrOrSri = (fo >> 5) & 1;
    rec->replyPath = (fo >> 7) & 1;
    int n = decodeAddress(pdu + 1, length - 1, rec->address);
    if (n < 0) return fail(333);
    int p = 1 + n;
    if (p + 2 + 7 + 1 > length) return fail(335);  // PID, DCS, SCTS, UDL
    rec->pid = pdu[p];
    uint8_t dcs = pdu[p + 1];
    decodeStamp(pdu + p + 2, &rec->scTime);
    p += 9;
    Sms_decodeUd(rec, pdu + p, length - p, fo, dcs);
    return 0;
}

int Sms_decodeStatusReport(SmsRecord *rec, const unsigned char *pdu, int length) {
    memset(rec, 0, sizeof *rec);
    if (length < 2) return fail(346);
    uint8_t fo = pdu[0];
    rec->rdOrMms = (fo >> 2) & 1;
    rec->srrOrSri = pdu[1];
    int n = decodeAddress(pdu + 2, length - 2, rec->address);
    if (n < 0) return fail(351);
    int p = 2 + n;
    if (p + 7 + 7 + 1 > length) return fail(353);  // SCTS, DT, ST
    decodeStamp(pdu + p, &rec->scTime);
    decodeStamp(pdu + p + 7, &rec->dischargeTime);
    rec->status = pdu[p + 14];
    p += 15;
    if (p >= length) return 0;
    // Optional parameters; a PDU that ends early just lacks the rest.
    rec->hasParams = 1;
    uint8_t pi = pdu[p++];
    // Bit 7 of a TP-PI octet announces another one (TS 23.040 9.2.3.27);
    // the fields follow the last of them, as the first one names them.
    // Phones that pad the report with 0xFF octets thus leave no field.
    for (uint8_t ext = pi; ext & 0x80; ext = pdu[p++])
        if (p >= length) return 0;
    uint8_t dcs = 0x00;
    if (pi & 0x01) {
        if (p >= length) return 0;
        rec->pid = pdu[p++];
    }
    if (pi & 0x02) {
        if (p >= length) return 0;
        dcs = pdu[p++];
    }
    if ((pi & 0x04) && p < length) Sms_decodeUd(rec, pdu + p, length - p, fo, dcs);
    return 0;
}

int Sms_decode(int *type, SmsRecord *rec, const unsigned char *pdu, int length) {
    if (!rec || !pdu || length < 1) return fail(381);
    int mti = Sms_getMti(pdu[0]);
    if (type) *type = mti;
    switch (mti) {
    case SMS_DELIVER: return Sms_decodeDeliver(rec, pdu, length);
    case SMS_SUBMIT: return Sms_decodeSubmit(rec, pdu, length);
    case SMS_STATUS_REPORT: return Sms_decodeStatusReport(rec, pdu, length);
    default: return fail(388);
    }
}
