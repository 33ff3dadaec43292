/* Lexers of AT answer texts and of BNF-style texts (vCard fields, IrMC
 * logs, answer fields).
 *
 * A token is one of:
 *   LEX_QUOTED (256)  a text in double quotes; the token holds the text
 *                     without the quotes (a missing closing quote ends the
 *                     text at the end of the input)
 *   LEX_WORD   (257)  a run of characters up to a blank, a separator or a
 *                     double quote
 *   LEX_NUMBER (258)  (AT lexers only) a word made of the digits 0-9 only
 *   any separator character: the token holds that one character
 * Blanks between tokens are skipped. At the end of the input the result is
 * LEX_END (-1). The BNF lexer never gives LEX_NUMBER: digits form words.
 *
 * The lexers read from a file object (a memory file over the text) and put
 * the token text into a growable text buffer (emptied first); the file's
 * position stays just behind the token. A token longer than the buffer can
 * grow to gives HK_ERR_NO_ROOM. */
#ifndef HUBKIT_AT_LEX_H
#define HUBKIT_AT_LEX_H

#include "hk_api.h"

HK_BEGIN_DECLS

struct AbsFile;
struct StrBuf;

enum {
    LEX_QUOTED = 256,
    LEX_WORD = 257,
    LEX_NUMBER = 258,
    LEX_END = -1
};

/* Default separators of AtLex_do, and the default blanks. */
#define AT_LEX_SEPARATORS ",;()-"
#define AT_LEX_BLANKS " \t\r\n"

/* AT answer lexer with the default separators and blanks. */
HK_API int AtLex_do(struct AbsFile *file, struct StrBuf *tok);
/* AT answer lexer with the given separators and blanks (null: none). */
HK_API int AtLex_doExt(struct AbsFile *file, struct StrBuf *tok,
                       const char *separators, const char *blanks);
/* BNF lexer with the given separators (null or "": none); blanks are
 * AT_LEX_BLANKS. */
HK_API int BnfLex_get1(struct AbsFile *file, struct StrBuf *tok,
                       const char *separators);

/* The pure scanner behind them, over a text in memory: reads one token
 * from text[*pos .. len), advances *pos behind it and copies the token text
 * into tok (at most tokSize - 1 characters, always terminated when tokSize
 * is 1 or more; longer tokens are cut, the input is still consumed).
 * numbers 1 gives LEX_NUMBER for digit runs. tokLen (may be null) receives
 * the token's whole length. Result as above; HK_ERR_BAD_ARG for a null text
 * or pos. */
HK_API int AtLex_scan(const char *text, int len, int *pos,
                      const char *separators, const char *blanks, int numbers,
                      char *tok, int tokSize, int *tokLen);

HK_END_DECLS

#endif
