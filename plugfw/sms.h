// The SMS PDU codec: an SmsRecord to a transfer-layer PDU (TPDU, 3GPP
// TS 23.040) and back. The TPDU never carries the service-centre address:
// callers strip it when reading from the phone and put it in front when
// writing. Text is UTF-8 in the record and GSM 7-bit, 8-bit data or UCS-2
// in the PDU. No state; every function works on caller-supplied buffers.
#pragma once

#include <stdint.h>

#include "hubkit/gsm_util.h"

// Message types (TP-MTI).
enum SmsType {
    SMS_DELIVER = 0,
    SMS_SUBMIT = 1,
    SMS_STATUS_REPORT = 2
};

// Message status codes of TS 27.005 (<stat>).
enum SmsStatus {
    SMS_STAT_REC_UNREAD = 0,
    SMS_STAT_REC_READ = 1,
    SMS_STAT_STO_UNSENT = 2,
    SMS_STAT_STO_SENT = 3,
    SMS_STAT_ALL = 4  // as a filter: all; as a result: not determined
};

enum {
    SMS_ADDRESS_SIZE = 43,  // at most 41 characters and the terminating 0
    SMS_UDH_SIZE = 139,
    SMS_TEXT_SIZE = 211
};

// One message. The fields from messageRef on lie over one another by
// message type: messageRef and validity (SMS-SUBMIT) share their place
// with scTime (SMS-DELIVER, SMS-STATUS-REPORT).
struct SmsRecord {
    uint8_t pid;                      // TP-PID
    char address[SMS_ADDRESS_SIZE];   // destination / originator / recipient
    int hasUdh;                       // user data begins with a header (TP-UDHI)
    uint8_t udhLength;                // header bytes in udh (see below)
    uint8_t udh[SMS_UDH_SIZE];        // the user-data header
    int dcsFive;                      // decoded DCS was 0x05
    uint8_t dcsBits;                  // ORed into the DCS the encoder chooses
    int isBinary;                     // 1: text holds 8-bit data; 0: UTF-8 text
    uint8_t textLength;               // bytes in text (without a text's 0)
    char text[SMS_TEXT_SIZE];         // UTF-8 text, zero-terminated, or 8-bit data
    int rdOrMms;                      // first-octet bit 2: TP-RD / TP-MMS
    int replyPath;                    // first-octet bit 7: TP-RP (status report: written as TP-SRQ)
    int srrOrSri;                     // bit 5: TP-SRR / TP-SRI; status report: TP-MR in the low 8 bits
    union {
        struct {                      // SMS-SUBMIT
            uint8_t messageRef;       // TP-MR
            uint32_t validity;        // minutes when encoding; the TP-VP octet when decoded
        };
        struct {                      // SMS-DELIVER and SMS-STATUS-REPORT
            GsmObsTime scTime;        // TP-SCTS
            GsmObsTime dischargeTime; // TP-DT (status report)
            uint8_t status;           // TP-ST (status report)
            int hasParams;            // a TP-PI octet followed the status
        };
    };
};
// The user-data header takes two forms: the decoder stores udhLength as
// UDHL + 1 (at most 139, and at most the octets the PDU holds) with udh
// beginning at the UDHL octet; the encoder takes udhLength as UDHL and udh
// without the UDHL octet, which it writes itself.

// Writes the TPDU of the message type into out (size bytes, zeroed first).
// Returns its length in octets, or -81 for a type other than 0, 1, 2, when
// the user data do not fit (fewer than 141 octets left for them, a header
// over 139 octets, header and text over 140 octets) or the fixed fields do
// not fit.
int Sms_encode(int type, const SmsRecord *rec, unsigned char *out, int size);

// Reads a TPDU of length octets. Stores the message type (first octet, two
// low bits) through type when it is not null, fills rec and returns 0.
// -81 for type 3 (rec untouched), for an empty PDU and for a PDU that ends
// inside its fixed fields; user data cut short decode as far as they go.
// Never reads outside pdu[0 .. length).
int Sms_decode(int *type, SmsRecord *rec, const unsigned char *pdu, int length);

// The relative validity-period octet (TP-VP) for a number of minutes.
uint8_t Sms_encodeVp(uint32_t minutes);

// The steps of the codec.
int Sms_getMti(uint8_t firstOctet);
int Sms_encodeSubmit(const SmsRecord *rec, unsigned char *out, int size);
int Sms_encodeDeliver(const SmsRecord *rec, unsigned char *out, int size);
int Sms_encodeStatusReport(const SmsRecord *rec, unsigned char *out, int size);
// User data from TP-UDL on into out (size bytes); writes the chosen DCS
// through dcs. Returns the octets written or -81.
int Sms_encodeUd(const SmsRecord *rec, unsigned char *out, int size, uint8_t *dcs);
// Each decoder clears rec first; 0, or -81 for a PDU cut inside its fixed fields.
int Sms_decodeSubmit(SmsRecord *rec, const unsigned char *pdu, int length);
int Sms_decodeDeliver(SmsRecord *rec, const unsigned char *pdu, int length);
int Sms_decodeStatusReport(SmsRecord *rec, const unsigned char *pdu, int length);
// User data given from TP-UDL on, with the octets that remain (at least 1),
// the first octet and the DCS.
void Sms_decodeUd(SmsRecord *rec, const unsigned char *ud, int remain, uint8_t firstOctet, uint8_t dcs);
