// The values the host sees behind each result name. Everywhere else the
// tests and contracts speak names; this table is where the numbers stand, so
// a renumbered code shows here first.
#include <gtest/gtest.h>

#include "hubkit/hk_result.h"

namespace {

// One row of the table: the spelling for the failure message, the value the header gives and the
// number the host expects. The two ints stay separate fields because the test compares one with
// the other.
struct NamedResult {
    const char *name;
    int code;
    int value;
};

// Uses its first argument twice: #name turns it into text without expanding it, and the plain name
// compiles to its value. QT_RESULT(HK_ERR_BUSY, -23) becomes {"HK_ERR_BUSY", HK_ERR_BUSY, -23}, so
// the text and the code cannot drift apart.
#define QT_RESULT(name, value) {#name, name, value}

// Several names share a number: five of them stand for -9, so a number alone does not lead back to
// one name.
const NamedResult kResults[] = {
    QT_RESULT(HK_OK, 0),
    QT_RESULT(HK_ERR_BAD_RANGE, -1),
    QT_RESULT(HK_ERR_BAD_LIST, -1),
    QT_RESULT(HK_ERR_NO_MEMORY, -2),
    QT_RESULT(HK_ERR_NO_ROOM, -2),
    QT_RESULT(HK_ERR_ABORTED, -5),
    QT_RESULT(HK_ERR_NOT_CONNECTED, -7),
    QT_RESULT(HK_ERR_CONN_REFUSED, -8),
    QT_RESULT(HK_ERR_NO_ANSWER, -8),
    QT_RESULT(HK_ERR_REFUSED, -9),
    QT_RESULT(HK_ERR_CANCELLED, -9),
    QT_RESULT(HK_ERR_NO_DEVICE, -9),
    QT_RESULT(HK_ERR_OBEX_FAILED, -9),
    QT_RESULT(HK_ERR_NO_NUMBER, -9),
    QT_RESULT(HK_ERR_TIMEOUT, -12),
    QT_RESULT(HK_ERR_NOTHING_FOUND, -12),
    QT_RESULT(HK_ERR_OBEX_GONE, -15),
    QT_RESULT(HK_ERR_WRONG_STATE, -23),
    QT_RESULT(HK_ERR_BUSY, -23),
    QT_RESULT(HK_ERR_NOT_FOUND, -25),
    QT_RESULT(HK_ERR_FAILED, -51),
    QT_RESULT(HK_ERR_IO, -51),
    QT_RESULT(HK_ERR_CONVERT, -51),
    QT_RESULT(HK_ERR_OBEX_UNAUTHORIZED, -55),
    QT_RESULT(HK_ERR_OBEX_SERVER, -57),
    QT_RESULT(HK_ERR_LINK_CLOSED, -71),
    QT_RESULT(HK_ERR_BAD_ARG, -81),
    QT_RESULT(HK_ERR_BAD_LINK_TYPE, -81),
    QT_RESULT(HK_ERR_MALFORMED, -92),
    QT_RESULT(HK_ERR_DEVICE_UNSUPPORTED, -94),
    QT_RESULT(HK_ERR_UNKNOWN_OPTION, -94),
    QT_RESULT(HK_ERR_NOT_SUPPORTED, -95),
    QT_RESULT(HK_ERR_OBEX_DB_FULL, -201),
    QT_RESULT(HK_ERR_READER_CLOSED, -202),
    QT_RESULT(HK_ERR_RX_HANDLED, -221),
    QT_RESULT(HK_ERR_BAD_CNMI, -221),
    QT_RESULT(HK_ERR_OBEX_CONFLICT, -232),
    QT_RESULT(HK_ERR_NOT_STORABLE, -251),
    QT_RESULT(HK_ERR_BAD_TEXT_HEADER, -251),
    QT_RESULT(HK_ERR_NO_SCA, -300),
};

#undef QT_RESULT

}  // namespace

// EXPECT_EQ lets the loop run on after a mismatch, so one run names each row that differs.
TEST(HkResult, EachNameHasTheValueTheHostSees) {
    for (const NamedResult &r : kResults) EXPECT_EQ(r.code, r.value) << r.name;
}
