// SMS AT terminal: the service-centre number (+CSCA).
#include "te/sms_te_3.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hubkit/at_lex.h"
#include "hubkit/str_util.h"
#include "te/sms_te_3_int.h"

using sms_te::atTokens;
using sms_te::isDialString;
using sms_te::kCms;
using sms_te::safeArgument;
using sms_te::ucs2HexToUtf8;

namespace {
enum { MAX_SET_SCA_LEN = 32 };  // service-centre number of +CSCA=
}  // namespace

int SmsTe3::setSca(const char *number) {
    settle();
    if (!number || std::strlen(number) > MAX_SET_SCA_LEN) return failed(23, HK_ERR_BAD_ARG);
    if (!safeArgument(number)) return failed(24, HK_ERR_BAD_ARG);
    const std::string arg = textArgument(number);
    if (*number && arg.empty()) return failed(25, HK_ERR_BAD_ARG);
    char cmd[32 + 4 * MAX_SET_SCA_LEN];
    std::snprintf(cmd, sizeof cmd, "+CSCA=\"%s\",%d", arg.c_str(), number[0] == '+' ? 145 : 129);
    int err = 0;
    return AtTe_setAny(at, cmd, kCms, &err);
}

int SmsTe3::getSca(char *buf, int size) {
    settle();
    if (!buf || size < 1) return failed(33, HK_ERR_BAD_ARG);
    char answer[80];
    int err = 0;
    int rc = AtTe_getAny(at, "+CSCA?", "+CSCA:", kCms, answer, sizeof answer, &err);
    if (rc < 0) return failed(37, rc);
    // The number is quoted, or bare on some phones.
    AtCursor c;
    atTokens(&c, answer, rc);
    char number[sizeof answer];
    int tok = AtCursor_next(&c, number, sizeof number);
    if (tok != LEX_QUOTED && tok != LEX_WORD && tok != LEX_NUMBER) return failed(43, HK_ERR_MALFORMED);
    // In text mode with the UCS2 set the phone gives it as hexadecimal
    // UCS-2; a text that does not decode to a dialling number is kept as
    // it came.
    if (textMode && charset == 1 && *number) {
        char decoded[80];
        int n = ucs2HexToUtf8(number, static_cast<int>(std::strlen(number)), decoded,
                              sizeof decoded);
        if (n > 0 && isDialString(decoded)) {
            StrUtil_strxfrm(buf, decoded, size);
            return 0;
        }
    }
    StrUtil_strxfrm(buf, number, size);
    return 0;
}
