// Tokenisers of AT answers and BNF-style texts.
#include "hubkit/at_lex.h"
#include "hubkit/hk_result.h"

#include <cstring>

namespace {

bool inSet(const char *set, char c) {
    return set && c != '\0' && std::strchr(set, c) != nullptr;
}

}  // namespace

extern "C" int AtLex_scan(const char *text, int len, int *pos, const char *separators,
                          const char *blanks, int numbers, char *tok, int tokSize,
                          int *tokLen) {
    if (tokLen) *tokLen = 0;
    if (tok && tokSize > 0) tok[0] = '\0';
    if (!text || !pos || len < 0) return HK_ERR_BAD_ARG;
    int p = *pos;
    if (p < 0) p = 0;
    // Blanks (and stray NUL bytes) between tokens.
    while (p < len && (text[p] == '\0' || inSet(blanks, text[p]))) ++p;
    if (p >= len) {
        *pos = len;
        return LEX_END;
    }
    int begin, end, kind;
    const char c = text[p];
    if (c == '"') {
        begin = ++p;
        while (p < len && text[p] != '"') ++p;
        end = p;
        if (p < len) ++p;  // the closing quote
        kind = LEX_QUOTED;
    } else if (inSet(separators, c)) {
        begin = p;
        end = ++p;
        kind = static_cast<unsigned char>(c);
    } else {
        begin = p;
        bool digits = true;
        while (p < len && text[p] != '\0' && text[p] != '"' && !inSet(blanks, text[p]) &&
               !inSet(separators, text[p])) {
            if (text[p] < '0' || text[p] > '9') digits = false;
            ++p;
        }
        end = p;
        kind = (numbers && digits) ? LEX_NUMBER : LEX_WORD;
    }
    *pos = p;
    int n = end - begin;
    if (tokLen) *tokLen = n;
    if (tok && tokSize > 0) {
        int copy = n < tokSize - 1 ? n : tokSize - 1;
        if (copy > 0) std::memcpy(tok, text + begin, static_cast<size_t>(copy));
        tok[copy] = '\0';
    }
    return kind;
}

// ---- lexers over a file object ------------------------------------------

#include "hubkit/abs_file.h"
#include "hubkit/str_buf.h"

namespace {

// One byte of the file: 0..255, LEX_END at its end, or the read failure.
int readByte(AbsFile *f) {
    unsigned char c = 0;
    int r = f->read(f, &c, 1);
    if (r < 0) return r;
    if (r == 0) return LEX_END;
    return c;
}

int keep(StrBuf *tok, int c) {
    if (!tok) return 0;
    return StrBuf_appendChar(tok, c) < 0 ? HK_ERR_NO_MEMORY : 0;
}

int lexFile(AbsFile *f, StrBuf *tok, const char *separators, const char *blanks, int numbers) {
    if (!f || !f->read) return HK_ERR_BAD_ARG;
    if (tok) StrBuf_clear(tok);
    int c;
    do {
        c = readByte(f);
        if (c < 0) return c;
    } while (c == 0 || inSet(blanks, static_cast<char>(c)));
    if (c == '"') {
        for (;;) {
            c = readByte(f);
            if (c == LEX_END || c == '"') return LEX_QUOTED;
            if (c < 0) return c;
            if (keep(tok, c) < 0) return HK_ERR_NO_MEMORY;
        }
    }
    if (inSet(separators, static_cast<char>(c))) {
        if (keep(tok, c) < 0) return HK_ERR_NO_MEMORY;
        return c;
    }
    bool digits = true;
    for (;;) {
        if (c < '0' || c > '9') digits = false;
        if (keep(tok, c) < 0) return HK_ERR_NO_MEMORY;
        c = readByte(f);
        if (c == LEX_END) break;
        if (c < 0) return c;
        if (c == 0 || c == '"' || inSet(blanks, static_cast<char>(c)) ||
            inSet(separators, static_cast<char>(c))) {
            // The character that ends the word belongs to the next token.
            if (f->seek) f->seek(f, -1, ABSFILE_SEEK_CUR);
            break;
        }
    }
    return (numbers && digits) ? LEX_NUMBER : LEX_WORD;
}

}  // namespace

extern "C" {

int AtLex_do(AbsFile *file, StrBuf *tok) {
    return lexFile(file, tok, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1);
}

int AtLex_doExt(AbsFile *file, StrBuf *tok, const char *separators, const char *blanks) {
    return lexFile(file, tok, separators, blanks, 1);
}

int BnfLex_get1(AbsFile *file, StrBuf *tok, const char *separators) {
    return lexFile(file, tok, separators, AT_LEX_BLANKS, 0);
}

}  // extern "C"
