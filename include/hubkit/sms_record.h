/* SmsRecord: one SMS message as the PDU codec and the vMessage codec
 * exchange it, with the message types and the message status codes. */
#ifndef HUBKIT_SMS_RECORD_H
#define HUBKIT_SMS_RECORD_H

#include <stdint.h>

#include "gsm_util.h"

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
typedef struct SmsRecord SmsRecord;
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

#endif
