/* vMessage codec (IrMC vMessage 1.1): an SMS record as a vMessage object
 * and back.
 *
 * Layout written by Vmsg_enc (every line ends with CR LF):
 *
 *   BEGIN:VMSG
 *   VERSION:1.1
 *   X-IRMC-STATUS:READ            READ, UNREAD, SENT or UNSENT
 *   X-IRMC-BOX:INBOX              INBOX, OUTBOX or SENTBOX
 *   BEGIN:VCARD                   the originator (received messages only)
 *   VERSION:2.1
 *   TEL:+491701234567
 *   END:VCARD
 *   BEGIN:VENV
 *   BEGIN:VCARD                   the recipient (messages to send)
 *   VERSION:2.1
 *   TEL:+491701234567
 *   END:VCARD
 *   BEGIN:VBODY
 *   Date:2026-12-18T10:00:00+01:00   the service-centre time stamp where
 *                                    the message has one, else "Date:"
 *   the text, one line per line of the message
 *   END:VBODY
 *   END:VENV
 *   END:VMSG
 *
 * Received messages (SMS-DELIVER, SMS-STATUS-REPORT) carry their address in
 * the originator card, messages to send (SMS-SUBMIT) in the recipient card.
 * 8-bit data go into the body as hexadecimal text.
 *
 * Vmsg_dec reads the same layout and what phones and hosts commonly write:
 * names compared ignoring case, the "TEL" property with parameters
 * ("TEL;CELL:"), cards at either place, the Date line optional, unknown
 * properties ignored. The body is everything between "BEGIN:VBODY" and the
 * last "END:VBODY" line, so a text line "END:VBODY" stays text. */
#ifndef HUBKIT_VMSG_H
#define HUBKIT_VMSG_H

#include "abs_file.h"
#include "hk_api.h"
#include "hk_result.h"
#include "sms_record.h"

HK_BEGIN_DECLS

enum {
    /* box argument of Vmsg_enc */
    VMSG_BOX_AUTO = -1,  /* from the status and the message type */
    VMSG_BOX_INBOX = 0,
    VMSG_BOX_OUTBOX = 1,
    VMSG_BOX_SENTBOX = 2,

    /* status argument of Vmsg_enc: the TS 27.005 codes 0 to 3 of sms_record.h,
     * or this value (and 4): unread for received messages, unsent for
     * messages to send */
    VMSG_STATUS_AUTO = -1,

    VMSG_ERR_ARG = HK_ERR_BAD_ARG,       /* null argument, bad message type or box */
    VMSG_ERR_FORMAT = HK_ERR_MALFORMED,  /* not a vMessage of the layout above */
    VMSG_MAX_OBJECT = 65536 /* longest vMessage that Vmsg_dec reads */
};

/* Writes the vMessage of rec (message type 0, 1 or 2) at the file's
 * position. The number of bytes written, VMSG_ERR_ARG, or the file's
 * failure (HK_ERR_IO for a short write). */
HK_API int Vmsg_enc(AbsFile *file, const SmsRecord *rec, int type, int box, int status);

/* Reads a vMessage from the file's position to its end into rec (cleared
 * first) and its message type: SMS-DELIVER (0) for a message in the inbox
 * (or, without a box, with the status READ or UNREAD), SMS-SUBMIT (1) for
 * any other. The text is cut to the record's room at a character boundary;
 * a Date line fills the time stamp of a received message. 0, VMSG_ERR_ARG,
 * VMSG_ERR_FORMAT, or the file's read failure. type may be null. */
HK_API int Vmsg_dec(AbsFile *file, SmsRecord *rec, int *type);

HK_END_DECLS

#endif
