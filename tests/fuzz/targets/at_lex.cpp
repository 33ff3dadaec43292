// The AT and BNF lexers: every token is a known kind, within the input, and
// the lexers always reach the end of the input.
#include <cstring>

#include "fuzz_target.h"
#include "hubkit/abs_file_mem.h"
#include "hubkit/at_lex.h"
#include "hubkit/str_buf.h"

namespace {

bool knownKind(int r, bool numbers) {
    return r == LEX_END || r == LEX_QUOTED || r == LEX_WORD || (numbers && r == LEX_NUMBER) ||
           r == -2 || (r > 0 && r < 256);
}

}  // namespace

QT_FUZZ_TARGET(at_lex) {
    if (size < 1 || size > 4096) return 0;
    const int mode = data[0] % 4;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const int len = static_cast<int>(size - 1);
    if (mode == 3) {
        // The pure scanner, with a small token buffer.
        int pos = 0;
        char tok[16];
        for (int steps = 0;; ++steps) {
            QT_FUZZ_CHECK("at_lex", steps <= len + 1, "no progress");
            int tokLen = -1;
            const int before = pos;
            int r = AtLex_scan(text, len, &pos, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1, tok, sizeof tok,
                               &tokLen);
            QT_FUZZ_CHECK("at_lex", knownKind(r, true), std::to_string(r));
            QT_FUZZ_CHECK("at_lex", pos >= before && pos <= len, std::to_string(pos));
            QT_FUZZ_CHECK("at_lex", std::memchr(tok, 0, sizeof tok) != nullptr, "token not terminated");
            if (r == LEX_END) break;
            QT_FUZZ_CHECK("at_lex", pos > before, "token without input");
        }
        return 0;
    }
    AbsFileMem *f = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(f, text, len);
    StrBuf *tok = StrBuf_new(8);
    for (int steps = 0;; ++steps) {
        QT_FUZZ_CHECK("at_lex", steps <= len + 1, "no progress");
        int r;
        if (mode == 0) r = AtLex_do(reinterpret_cast<AbsFile *>(f), tok);
        else if (mode == 1) r = AtLex_doExt(reinterpret_cast<AbsFile *>(f), tok, ",:", " ");
        else r = BnfLex_get1(reinterpret_cast<AbsFile *>(f), tok, ";:=");
        QT_FUZZ_CHECK("at_lex", knownKind(r, mode != 2), std::to_string(r));
        QT_FUZZ_CHECK("at_lex", StrBuf_len(tok) <= len, "token longer than the input");
        QT_FUZZ_CHECK("at_lex", static_cast<int>(std::strlen(StrBuf_str(tok))) <= StrBuf_len(tok),
                      "token text");
        if (r == LEX_END || r == -2) break;
    }
    StrBuf_delete(tok);
    AbsFileMem_delete(f);
    return 0;
}
