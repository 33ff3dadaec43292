/* A cursor over one AT answer text (the text after the answer prefix, for
 * example  20,99  of "+CSQ: 20,99" or  ("SM","ME"),(1-250)  of a test
 * command), on the pure scanner of at_lex.h. The cursor only reads the
 * caller's text; it allocates nothing and keeps no pointer into anything
 * else.
 *
 * Two ways of reading, which may be mixed:
 *  - tokens (AtCursor_next, AtCursor_peek) with the cursor's lexer settings:
 *    separators, blanks, and whether digit runs are numbers (AtLex_scan);
 *    AtCursor_init sets the separators ",", the blanks AT_LEX_BLANKS and
 *    numbers on;
 *  - fields, whatever the lexer settings: a number, a string, a range, the
 *    opening and closing parenthesis of a list, one field skipped. Each
 *    field read takes the "," that follows it, so the next read starts at
 *    the next field; a read that fails leaves the cursor where it was and
 *    gives HK_ERR_MALFORMED.
 *
 * Decimal values never overflow: every reader takes a cap. */
#ifndef HUBKIT_AT_CURSOR_H
#define HUBKIT_AT_CURSOR_H

#include "hk_api.h"

HK_BEGIN_DECLS

typedef struct AtCursor {
    const char *text;       /* the caller's text, not owned */
    int len;                /* its length */
    int pos;                /* the next character to read */
    const char *separators; /* lexer settings of AtCursor_next/peek */
    const char *blanks;
    int numbers;
} AtCursor;

/* Sets the cursor on text[0 .. len) (len below 0: up to the terminator; a
 * null text reads as empty) with the default lexer settings. */
HK_API void AtCursor_init(AtCursor *c, const char *text, int len);
/* Lexer settings of the token reads (null separators or blanks: none);
 * numbers 0 reads digit runs as words, as the BNF lexer does. */
HK_API void AtCursor_setLexer(AtCursor *c, const char *separators,
                              const char *blanks, int numbers);

/* ---- tokens -------------------------------------------------------------- */

/* The next token (LEX_QUOTED, LEX_WORD, LEX_NUMBER, a separator, LEX_END)
 * with its text copied into tok (at most size - 1 characters, terminated;
 * tok may be null); the cursor moves behind it. HK_ERR_BAD_ARG for a null
 * cursor. */
HK_API int AtCursor_next(AtCursor *c, char *tok, int size);
/* The kind of the next token; the cursor stays. */
HK_API int AtCursor_peek(const AtCursor *c);
/* 1 when nothing but blanks (AT_LEX_BLANKS) is left, else 0. */
HK_API int AtCursor_atEnd(const AtCursor *c);

/* ---- fields -------------------------------------------------------------- */

/* A number: a run of the digits 0-9 that ends at a blank, ",", "(", ")",
 * "-" or the end, of a value up to cap (cap below 0 counts as 0). 0 with the
 * value stored (value may be null); HK_ERR_MALFORMED for anything else (a
 * quoted text, a sign, a word such as 12a, a value above cap). */
HK_API int AtCursor_nextNumber(AtCursor *c, int cap, int *value);
/* A string: a text in double quotes (taken without them; an unclosed one
 * runs to the end) or a bare text up to the next "," or ")" without its
 * leading and trailing blanks. Copied into buf (at most size - 1
 * characters, terminated; buf may be null); the result is its whole
 * length. HK_ERR_MALFORMED at the end, before "," or ")" (an empty bare
 * field) and before "(". */
HK_API int AtCursor_nextString(AtCursor *c, char *buf, int size);
/* A range "first-last", in parentheses or not, of numbers up to cap each;
 * a lone number n gives n and n. The values as written (first and last may
 * be null). 0, or HK_ERR_MALFORMED. */
HK_API int AtCursor_nextRange(AtCursor *c, int cap, int *first, int *last);
/* The "(" that opens a list: 0, or HK_ERR_MALFORMED. */
HK_API int AtCursor_openList(AtCursor *c);
/* The ")" that closes a list: 0, or HK_ERR_MALFORMED. */
HK_API int AtCursor_closeList(AtCursor *c);
/* Skips one field: up to the next "," outside quotes and parentheses (that
 * "," is taken), or up to the ")" that closes the list around it (that ")"
 * is not). 0, or HK_ERR_MALFORMED at the end or before such a ")". */
HK_API int AtCursor_skip(AtCursor *c);

/* ---- decimal text ----------------------------------------------------- */

/* Reads an optional sign ("+" or "-") and the digits that follow it from
 * the start of text[0 .. len) (len below 0: up to the terminator). The
 * value, stored through value (may be null), saturates at cap and -cap
 * (cap below 0 counts as 0); with no digit it is 0. The result is the
 * number of characters read: 0 when no digit follows the sign. */
HK_API int AtCursor_decimal(const char *text, int len, int cap, int *value);

HK_END_DECLS

#endif
