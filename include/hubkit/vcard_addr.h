/* vCard codec: postal addresses (the parts of an ADR value) and
 * organisations (the parts of an ORG value).
 *
 * Inside a part, ";" and "\" travel as "\;" and "\\"; a backslash before
 * another character is kept as it is. */
#ifndef HUBKIT_VCARD_ADDR_H
#define HUBKIT_VCARD_ADDR_H

#include "vcard_types.h"

HK_BEGIN_DECLS

/* A postal address, the seven parts of ADR in their order: 1152 bytes. */
typedef struct X520Addr {
    char postOffice[128];
    char extended[128];
    char street[384];
    char locality[128];
    char region[128];
    char postalCode[128];
    char country[128];
} X520Addr;

/* Splits an ADR value into addr (zeroed first), each part cut to its room
 * between characters; parts beyond the seventh are dropped. 0, or
 * VCARD_ERR_ARG for a null addr (a null value gives empty parts). */
HK_API int X520Addr_dec(X520Addr *addr, const char *value);
/* Joins the seven parts into an ADR value, all seven written, empty ones
 * too (";;Main St 1;Town;;12345;DE"); cut as VpiCardName_enc. The length,
 * or VCARD_ERR_ARG. */
HK_API int X520Addr_enc(const X520Addr *addr, char *out, int size);

enum { X520_ORG_PARTS = 8 };

/* An organisation: its name and the units below it, the parts of ORG in
 * their order. */
typedef struct X520Org {
    int count;                                   /* parts filled */
    char parts[X520_ORG_PARTS][VCARD_PROP_VALUE];
} X520Org;

/* Splits an ORG value into org (zeroed first), each part cut to its room
 * between characters. A value of more than X520_ORG_PARTS parts keeps the
 * rest in the last part, joined by ";". An empty value gives no part.
 * 0, or VCARD_ERR_ARG for a null org. */
HK_API int X520Org_dec(X520Org *org, const char *value);
/* Joins the parts into one display text with sep (null: none) between
 * them; with skipEmpty 1 the empty parts are left out. Cut to size bytes
 * between characters. The length, or VCARD_ERR_ARG. */
HK_API int X520Org_toStr(const X520Org *org, const char *sep, int skipEmpty, char *out, int size);

HK_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(X520Addr) == 1152, "X520Addr is 1152 bytes");
#endif

#endif
