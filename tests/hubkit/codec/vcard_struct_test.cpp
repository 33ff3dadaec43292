// Structured values of the vCard records: the name parts of N, the seven
// address parts of ADR and the organisation parts of ORG, split and joined
// in the forms phones and hosts write, with escaped separators, empty
// parts, and cuts at the room of a part or of the value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/vcard.h"

namespace {

std::vector<std::string> nameParts(const VcardName &n) {
    return {n.family, n.given, n.middle, n.prefix, n.suffix};
}

std::vector<std::string> addrParts(const X520Addr &a) {
    return {a.postOffice, a.extended, a.street, a.locality, a.region, a.postalCode, a.country};
}

TEST(VpiCardName, ValuesSplitAndJoinBack) {
    struct Case {
        const char *value;
        std::vector<std::string> parts;
        const char *joined;  // the form written back
    } cases[] = {
        {"Doe;Jane", {"Doe", "Jane", "", "", ""}, "Doe;Jane"},
        {"Doe;Jane;;;", {"Doe", "Jane", "", "", ""}, "Doe;Jane"},
        {"Smith;John;Q;Dr.;Jr.", {"Smith", "John", "Q", "Dr.", "Jr."}, "Smith;John;Q;Dr.;Jr."},
        {"O\\;Neil;Sean", {"O;Neil", "Sean", "", "", ""}, "O\\;Neil;Sean"},
        {";;;Mr.", {"", "", "", "Mr.", ""}, ";;;Mr."},
        {"Back\\\\slash;A\\b", {"Back\\slash", "A\\b", "", "", ""}, "Back\\\\slash;A\\\\b"},
        {"M\xC3\xBCller;J\xC3\xB6rg", {"M\xC3\xBCller", "J\xC3\xB6rg", "", "", ""}, "M\xC3\xBCller;J\xC3\xB6rg"},
        {"", {"", "", "", "", ""}, ""},
        {"a;b;c;d;e;f", {"a", "b", "c", "d", "e"}, "a;b;c;d;e"},
    };
    for (const Case &c : cases) {
        VcardName n;
        std::memset(&n, 0x55, sizeof n);
        ASSERT_EQ(VpiCardName_dec(&n, c.value), 0) << c.value;
        EXPECT_EQ(nameParts(n), c.parts) << c.value;
        char out[VCARD_PROP_VALUE];
        EXPECT_EQ(VpiCardName_enc(&n, out, sizeof out), static_cast<int>(std::strlen(c.joined))) << c.value;
        EXPECT_STREQ(out, c.joined) << c.value;
        VcardName back;
        VpiCardName_dec(&back, out);
        EXPECT_EQ(nameParts(back), c.parts) << c.value;
    }
}

TEST(VpiCardName, TheJoinedValueIsCutBetweenCharactersAndOutsideEscapes) {
    VcardName n;
    std::memset(&n, 0, sizeof n);
    std::strcpy(n.family, "ab;c");  // written a b \ ; c
    char out[8];
    struct Cut {
        int size;
        const char *value;
    } cuts[] = {{3, "ab"}, {4, "ab"}, {5, "ab\\;"}, {6, "ab\\;c"}};
    for (const Cut &c : cuts) {
        EXPECT_EQ(VpiCardName_enc(&n, out, c.size), static_cast<int>(std::strlen(c.value))) << c.size;
        EXPECT_STREQ(out, c.value) << c.size;
    }
    std::strcpy(n.family, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(VpiCardName_enc(&n, out, 4), 2);
    EXPECT_STREQ(out, "\xC3\xA9");
    EXPECT_EQ(VpiCardName_enc(nullptr, out, sizeof out), VCARD_ERR_ARG);
    EXPECT_EQ(VpiCardName_enc(&n, out, 0), VCARD_ERR_ARG);
    EXPECT_EQ(VpiCardName_dec(nullptr, "x"), VCARD_ERR_ARG);
}

TEST(X520Addr, ValuesSplitAndJoinBack) {
    struct Case {
        const char *value;
        std::vector<std::string> parts;
        const char *joined;
    } cases[] = {
        {";;Main St 1;Town;;12345;DE", {"", "", "Main St 1", "Town", "", "12345", "DE"}, ";;Main St 1;Town;;12345;DE"},
        {";Oak and Pine;123 Oak Street;San Francisco;CA;94120;USA",
         {"", "Oak and Pine", "123 Oak Street", "San Francisco", "CA", "94120", "USA"},
         ";Oak and Pine;123 Oak Street;San Francisco;CA;94120;USA"},
        {"PO Box 7;;;;;;", {"PO Box 7", "", "", "", "", "", ""}, "PO Box 7;;;;;;"},
        {";;Street only", {"", "", "Street only", "", "", "", ""}, ";;Street only;;;;"},
        {";;Flat 2\\; Rear;Town", {"", "", "Flat 2; Rear", "Town", "", "", ""}, ";;Flat 2\\; Rear;Town;;;"},
        {";;Line one\r\nLine two;City;;;", {"", "", "Line one\r\nLine two", "City", "", "", ""},
         ";;Line one\r\nLine two;City;;;"},
        {";;;;;;;extra;more", {"", "", "", "", "", "", ""}, ";;;;;;"},
        {"", {"", "", "", "", "", "", ""}, ";;;;;;"},
    };
    for (const Case &c : cases) {
        X520Addr a;
        std::memset(&a, 0x55, sizeof a);
        ASSERT_EQ(X520Addr_dec(&a, c.value), 0) << c.value;
        EXPECT_EQ(addrParts(a), c.parts) << c.value;
        char out[VCARD_PROP_VALUE];
        EXPECT_EQ(X520Addr_enc(&a, out, sizeof out), static_cast<int>(std::strlen(c.joined))) << c.value;
        EXPECT_STREQ(out, c.joined) << c.value;
    }
}

TEST(X520Addr, PartsAreCutToTheirRoom) {
    const std::string street(500, 's');
    std::string locality;
    for (int i = 0; i < 100; ++i) locality += "\xC3\xA4";  // 200 bytes into 128
    X520Addr a;
    ASSERT_EQ(X520Addr_dec(&a, (";;" + street + ";" + locality + ";;;").c_str()), 0);
    EXPECT_EQ(std::string(a.street), street.substr(0, sizeof a.street - 1));
    EXPECT_EQ(std::strlen(a.locality), 126u);
    char out[16];
    EXPECT_EQ(X520Addr_enc(&a, out, sizeof out), 15);
    EXPECT_EQ(std::string(out), ";;" + std::string(13, 's'));
    EXPECT_EQ(X520Addr_dec(nullptr, ""), VCARD_ERR_ARG);
    EXPECT_EQ(X520Addr_enc(&a, nullptr, 4), VCARD_ERR_ARG);
    EXPECT_EQ(X520Addr_dec(&a, nullptr), 0);
    EXPECT_EQ(addrParts(a), std::vector<std::string>(7));
}

TEST(X520Org, PartsAndTheJoinedText) {
    struct Case {
        const char *value;
        int count;
        const char *spaced;  // " " between the parts, empty ones left out
        const char *all;     // "/" between all parts
    } cases[] = {
        {"Acme", 1, "Acme", "Acme"},
        {"Acme;Sales", 2, "Acme Sales", "Acme/Sales"},
        {"Acme;;Sales;", 4, "Acme Sales", "Acme//Sales/"},
        {"Smith\\; Sons;Shop", 2, "Smith; Sons Shop", "Smith; Sons/Shop"},
        {"", 0, "", ""},
        {";", 2, "", "/"},
        {"1;2;3;4;5;6;7;8;9;10", X520_ORG_PARTS, "1 2 3 4 5 6 7 8;9;10", "1/2/3/4/5/6/7/8;9;10"},
    };
    for (const Case &c : cases) {
        X520Org org;
        ASSERT_EQ(X520Org_dec(&org, c.value), 0) << c.value;
        EXPECT_EQ(org.count, c.count) << c.value;
        char out[64];
        EXPECT_EQ(X520Org_toStr(&org, " ", 1, out, sizeof out), static_cast<int>(std::strlen(c.spaced)));
        EXPECT_STREQ(out, c.spaced) << c.value;
        X520Org_toStr(&org, "/", 0, out, sizeof out);
        EXPECT_STREQ(out, c.all) << c.value;
    }
    X520Org org;
    X520Org_dec(&org, "Caf\xC3\xA9;B");
    char out[5];
    EXPECT_EQ(X520Org_toStr(&org, " ", 1, out, sizeof out), 3);
    EXPECT_STREQ(out, "Caf");
    EXPECT_EQ(X520Org_toStr(&org, nullptr, 1, out, sizeof out), 3);
    EXPECT_EQ(X520Org_dec(nullptr, "x"), VCARD_ERR_ARG);
    EXPECT_EQ(X520Org_toStr(&org, " ", 1, out, 0), VCARD_ERR_ARG);
}

}  // namespace
