// The SMS PDU codec: an SmsRecord to a transfer-layer PDU (TPDU, 3GPP
// TS 23.040) and back. The TPDU never carries the service-centre address:
// callers strip it when reading from the phone and put it in front when
// writing. Text is UTF-8 in the record and GSM 7-bit, 8-bit data or UCS-2
// in the PDU. No state; every function works on caller-supplied buffers.
#pragma once

#include <stdint.h>

#include "hubkit/gsm_util.h"
#include "hubkit/sms_record.h"

// The user-data header takes two forms: the decoder stores udhLength as
// UDHL + 1 (at most 139, and at most the octets the PDU holds) with udh
// beginning at the UDHL octet; the encoder takes udhLength as UDHL and udh
// without the UDHL octet, which it writes itself.

// Writes the TPDU of the message type into out (size bytes, zeroed first).
// Returns its length in octets, or HK_ERR_BAD_ARG for a type other than 0, 1,
// 2, when the user data do not fit (fewer than 141 octets left for them, a
// header over 139 octets, header and text over 140 octets) or the fixed fields
// do not fit.
int Sms_encode(int type, const SmsRecord *rec, unsigned char *out, int size);

// Reads a TPDU of length octets. Stores the message type (first octet, two low
// bits) through type when it is not null, fills rec and returns 0.
// HK_ERR_BAD_ARG for type 3 (rec untouched), for an empty PDU, for a PDU that
// ends inside its fixed fields and for an address length beyond 20 semi-octets;
// user data cut short decode as far as they go. Fields that hold no value come
// out marked, never as made-up text: a time stamp that is no date stays zero,
// compressed user data come as 8-bit data (isBinary 1, the octets as they are).
// A status report's TP-PI octet with bit 7 set is followed by further TP-PI
// octets. Never reads outside pdu[0 .. length).
int Sms_decode(int *type, SmsRecord *rec, const unsigned char *pdu, int length);

// The relative validity-period octet (TP-VP) for a number of minutes.
uint8_t Sms_encodeVp(uint32_t minutes);

// The steps of the codec.
int Sms_getMti(uint8_t firstOctet);
int Sms_encodeSubmit(const SmsRecord *rec, unsigned char *out, int size);
int Sms_encodeDeliver(const SmsRecord *rec, unsigned char *out, int size);
int Sms_encodeStatusReport(const SmsRecord *rec, unsigned char *out, int size);
// User data from TP-UDL on into out (size bytes); writes the chosen DCS
// through dcs. Returns the octets written or HK_ERR_BAD_ARG.
int Sms_encodeUd(const SmsRecord *rec, unsigned char *out, int size, uint8_t *dcs);
// Each decoder clears rec first; 0, or HK_ERR_BAD_ARG for a PDU cut inside its
// fixed fields.
int Sms_decodeSubmit(SmsRecord *rec, const unsigned char *pdu, int length);
int Sms_decodeDeliver(SmsRecord *rec, const unsigned char *pdu, int length);
int Sms_decodeStatusReport(SmsRecord *rec, const unsigned char *pdu, int length);
// User data given from TP-UDL on, with the octets that remain (at least 1),
// the first octet and the DCS.
void Sms_decodeUd(SmsRecord *rec, const unsigned char *ud, int remain, uint8_t firstOctet, uint8_t dcs);
