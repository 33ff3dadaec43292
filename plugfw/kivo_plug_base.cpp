// Plug base and the bodies of the plug-in entry points.
#include "kivo_plug_base.h"

#include <cstring>

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "kivo/kivo_conn.h"

namespace {

const char kSource[] = "kivo_plug_base.cpp";

KivoPlug *plugOf(KivoPlugHandle handle) { return static_cast<KivoPlug *>(handle); }

}  // namespace

KivoPlugBase::KivoPlugBase(KivoConn *c, void *, const PlugFamily &family)
    : conn(c), profile{}, itfMng(nullptr), slots{} {
    itfMng = KivoConn_getItfMng(conn);
    // No match leaves the profile without switches and device profile.
    PlugUtil_loadModelProf(&profile, KivoConn_getManu(conn), KivoConn_getModel1(conn), KivoConn_getModel2(conn),
                           family.className, family.plugId, family.models, family.modelCount);
}

KivoPlugBase::~KivoPlugBase() = default;

int KivoPlugBase::getItf(int id, void **table) {
    if (!table) return HK_ERR_BAD_ARG;
    *table = nullptr;
    void *found = nullptr;
    switch (id) {
        case ITF_ID_INFO: found = slots.info ? slots.info->toItfTable() : nullptr; break;
        case ITF_ID_SMS_SM: found = slots.smsSm ? slots.smsSm->toItfTable() : nullptr; break;
        case ITF_ID_SMS_ME: found = slots.smsMe ? slots.smsMe->toItfTable() : nullptr; break;
        case ITF_ID_SMS_XPT: found = slots.smsXpt ? slots.smsXpt->toItfTable() : nullptr; break;
        case ITF_ID_PB_SM: found = slots.pbSm ? slots.pbSm->toItfTable() : nullptr; break;
        case ITF_ID_PB_ME: found = slots.pbMe ? slots.pbMe->toItfTable() : nullptr; break;
        case ITF_ID_PB_MC: found = slots.pbMc ? slots.pbMc->toItfTable() : nullptr; break;
        case ITF_ID_PIM_122: found = slots.pim122 ? slots.pim122->toItfTable() : nullptr; break;
        case ITF_ID_MSG_126: found = slots.msg126 ? slots.msg126->toItfTable() : nullptr; break;
        case ITF_ID_MSG_127: found = slots.msg127 ? slots.msg127->toItfTable() : nullptr; break;
        case ITF_ID_FLD: found = slots.fld ? slots.fld->toItfTable() : nullptr; break;
        case ITF_ID_PIM_115: found = slots.pim115 ? slots.pim115->toItfTable() : nullptr; break;
        default: break;  // 171, 181 and ids outside the table: no service
    }
    if (!found) return HK_ERR_UNKNOWN_OPTION;
    *table = found;
    return 0;
}

int KivoPlugBase::getDevProf(AbsFile *file) {
    if (!file) return HK_ERR_BAD_ARG;
    if (profile.devProfPath[0]) {
        AbsFile_fromFile(file, profile.devProfPath);
    } else if (profile.devProfText) {
        file->write(file, profile.devProfText, static_cast<int>(std::strlen(profile.devProfText)));
    } else {
        Stdout_printf("Trace: %s, %d\n", kSource, 37);
    }
    AbsFile_dbgOut(file);
    return 0;
}

namespace {

template <class T>
void destroySlot(T *&slot) {
    delete slot;
    slot = nullptr;
}

}  // namespace

int KivoPlugBase::exit() {
    Stdout_printf("%s[%d]: enter...\n", "KivoPlugBase::exit", 49);
    // The services' destructors run in this order (ids 181, 171, 141, 121,
    // 122, 126, 127, 131, 111, 112, 161, 113, 114, 115); 181 and 171 never
    // hold a service.
    slots.itf181 = nullptr;
    slots.itf171 = nullptr;
    destroySlot(slots.fld);
    destroySlot(slots.pbMc);
    destroySlot(slots.pim122);
    destroySlot(slots.msg126);
    destroySlot(slots.msg127);
    destroySlot(slots.info);
    destroySlot(slots.smsSm);
    destroySlot(slots.smsMe);
    destroySlot(slots.smsXpt);
    destroySlot(slots.pbSm);
    destroySlot(slots.pbMe);
    destroySlot(slots.pim115);
    Stdout_printf("%s[%d]: exit (%d)\n", "KivoPlugBase::exit", 95, 0);
    return 0;
}

int KivoPlugEntry_getVer(int *out, const char **version) {
    static const char kVersion[] = "5.0";
    if (out) *out = 0;
    if (version) *version = kVersion;
    return 0;
}

int KivoPlugEntry_getProf(int *out, AbsFile *file, const PlugFamily &family) {
    if (out) *out = 0;
    PlugUtil_writePlugProf(file, family.className, family.plugId, family.models, family.modelCount);
    return 0;
}

int KivoPlugEntry_init(KivoPlugHandle plug) { return plug ? plugOf(plug)->init() : HK_ERR_BAD_ARG; }

int KivoPlugEntry_getDevProf(KivoPlugHandle plug, AbsFile *file) {
    return plug ? plugOf(plug)->getDevProf(file) : HK_ERR_BAD_ARG;
}

int KivoPlugEntry_getItf(KivoPlugHandle plug, int id, void **table) {
    if (!plug) {
        if (table) *table = nullptr;
        return HK_ERR_BAD_ARG;
    }
    return plugOf(plug)->getItf(id, table);
}

int KivoPlugEntry_exit(KivoPlugHandle plug) { return plug ? plugOf(plug)->exit() : HK_ERR_BAD_ARG; }

void KivoPlugEntry_delete(KivoPlugHandle plug) { delete plugOf(plug); }
