// The Veloran Lumo family's IrMC requests, on the base library's IrMC
// client object (its OBEX client, stream splitter and memory file):
//   - the info log, change log and current change counter are fetched
//     with the family's GET (continuation packets without Connection-Id);
//     the change log with the link's receive time-out raised to 60000 ms;
//   - the whole phonebook is read as one vCard stream whose first object
//     (the owner's card) is skipped;
//   - every write, insert or delete first reads the phone's change counter
//     "telecom/pb/luid/cc.log" and sends that counter plus one as the
//     maximum expected change counter (application parameter 0x11).
//
// Results: 0 or more on success; HK_ERR_BAD_ARG a store that the IrMC client
// refuses; HK_ERR_DEVICE_UNSUPPORTED a change counter of the phone that does
// not begin with a digit (the write is not sent); OBEX and link failures
// unchanged.
#pragma once

#include <cstdint>

#include "hubkit/mc_clt.h"
#include "hubkit/mem_buf.h"
#include "hubkit/str_buf.h"

enum {
    VELO_MCCLT_CHGLOG_TIMEOUT = 60000,
    VELO_MCCLT_CC_TEXT = 22,  // bytes of the phone's counter text kept
    VELO_MCCLT_PIECE = 4096   // record bytes per body piece
};

int VeloMcClt_getInfoLog(McClt *clt, int store, MemBuf *buf);
int VeloMcClt_getChgLog(McClt *clt, int store, const char *cc, MemBuf *buf);
int VeloMcClt_getCurCc(McClt *clt, int store, MemBuf *buf);
// One vCard of the phonebook stream into rec (first: the stream is
// requested and its first object skipped): 1 with a vCard (index, may be
// null, from 0), 0 when the stream is done, negative failure.
int VeloMcClt_read2(McClt *clt, int store, int *index, AbsFile *rec, int first);
int VeloMcClt_write4(McClt *clt, int store, const char *luid, unsigned long maxExpCc, AbsFile *rec, int *newCc,
                     StrBuf *ts);
int VeloMcClt_insert4(McClt *clt, int store, AbsFile *rec, StrBuf *luid, int *newCc, StrBuf *ts);
// expCc and flag are not read.
int VeloMcClt_clear4(McClt *clt, int store, const char *luid, unsigned long expCc, int flag, int *newCc, StrBuf *ts);

// Bodies of write and insert, and of delete.
int write4Gen(McClt *clt, int store, const char *luid, unsigned long maxExpCc, int unused, AbsFile *rec,
              StrBuf *outLuid, int *newCc, StrBuf *ts);
int delete4Gen(McClt *clt, int store, const char *luid, int unused1, int unused2, int unused3, StrBuf *outLuid,
               int *newCc, StrBuf *ts);

// The application parameters of a response into the outputs (each may be
// null): 0, or HK_ERR_MALFORMED when an entry runs past len.
int VeloMcClt_parseAppParams(const uint8_t *value, int len, StrBuf *luid, int *cc, StrBuf *ts);
// 1 when text begins with at least one digit (those copied to out), else 0
// with out empty.
int VeloMcClt_copyDigits(const char *text, StrBuf *out);
// The first run of digits of text as a number into out: 1, or 0 when there
// is none or it has more than 19 digits (out then unset).
int VeloMcClt_parseNumber(const char *text, uint64_t *out);
// The Sock under the IrMC client's OBEX client.
Sock *VeloMcClt_getSock(McClt *clt);
