#include "oth_plug_base.h"

#include <new>

#include "hubkit/at_info.h"
#include "hubkit/hk_result.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "kivo/kivo_conn.h"
#include "other/oth_info_3.h"
#include "other/oth_pb_3.h"
#include "other/oth_sms_3.h"
#include "other/oth_sms_xpt_3.h"

namespace {

const char kInit[] = "OthPlugBase::init";

int exitTrace(int line, int rc) {
    Stdout_printf("%s[%d]: exit (%d)\n", kInit, line, rc);
    return rc;
}

}  // namespace

OthPlugBase::OthPlugBase(KivoConn *c, void *reserved, const PlugFamily &family)
    : KivoPlugBase(c, reserved, family), at(KivoConn_getAt(c)) {}

OthPlugBase::~OthPlugBase() = default;

int OthPlugBase::init() {
    Stdout_printf("%s[%d]: enter...\n", kInit, 21);
    if (!at) return exitTrace(21, HK_ERR_BAD_ARG);
    // A second init leaves the services of the first one (and the phone's
    // storage selections, which they made) as they are.
    if (slots.info || slots.pbSm || slots.pbMe || slots.smsSm || slots.smsMe || slots.smsXpt) return exitTrace(57, HK_OK);

    const bool noPbSm = hasFeature(PLUG_FEATURE_NO_PB_SM) != 0;
    const bool noPbMe = hasFeature(PLUG_FEATURE_NO_PB_ME) != 0;
    const bool noSmsSm = hasFeature(PLUG_FEATURE_NO_SMS_SM) != 0;
    const bool noSmsMe = hasFeature(PLUG_FEATURE_NO_SMS_ME) != 0;

    // A refusal of a storage (or any answer that is not a link fault) only
    // leaves that storage's service out.
    int pbSmOk = 0, pbMeOk = 0;
    if (!(noPbSm && noPbMe)) {
        const int rc = AtInfo_probePbStores(at, &pbSmOk, &pbMeOk);
        if (NetUtil_isFaultErr(rc)) return exitTrace(28, rc);
    }
    int smsSmOk = 0, smsMeOk = 0;
    if (!(noSmsSm && noSmsMe)) {
        const int rc = AtInfo_probeSmsStores(at, &smsSmOk, &smsMeOk);
        if (NetUtil_isFaultErr(rc)) return exitTrace(36, rc);
    }

    // In this order; a service that cannot be allocated stays absent.
    if (!hasFeature(PLUG_FEATURE_NO_INFO)) slots.info = new (std::nothrow) OthInfo3(itfMng, at);
    pbSm = !noPbSm && pbSmOk ? new (std::nothrow) OthPb3(itfMng, at, MEM_SM) : nullptr;
    pbMe = !noPbMe && pbMeOk ? new (std::nothrow) OthPb3(itfMng, at, MEM_ME) : nullptr;
    smsSm = !noSmsSm && smsSmOk ? new (std::nothrow) OthSms3(itfMng, at, MEM_SM) : nullptr;
    smsMe = !noSmsMe && smsMeOk ? new (std::nothrow) OthSms3(itfMng, at, MEM_ME) : nullptr;
    slots.pbSm = pbSm;
    slots.pbMe = pbMe;
    slots.smsSm = smsSm;
    slots.smsMe = smsMe;
    if (!hasFeature(PLUG_FEATURE_NO_SMS_XPT)) slots.smsXpt = new (std::nothrow) OthSmsXpt3(itfMng, at);

    return exitTrace(57, HK_OK);
}

// The slots are emptied (and their services deleted) by exit; a typed
// pointer counts only while its slot still holds that very service.
OthPb3 *OthPlugBase::phonebook(int mem) const {
    if (mem == MEM_SM) return pbSm && slots.pbSm == pbSm ? pbSm : nullptr;
    if (mem == MEM_ME) return pbMe && slots.pbMe == pbMe ? pbMe : nullptr;
    return nullptr;
}

OthSms3 *OthPlugBase::smsStore(int mem) const {
    if (mem == MEM_SM) return smsSm && slots.smsSm == smsSm ? smsSm : nullptr;
    if (mem == MEM_ME) return smsMe && slots.smsMe == smsMe ? smsMe : nullptr;
    return nullptr;
}
