// The plug object of a phone plug-in: the abstract plug interface KivoPlug,
// the plug base KivoPlugBase that keeps the connection, the chosen model
// profile and one service slot per interface id, and the macro that defines
// a plug-in's eight exported entry points.
//
// A family plug-in derives from KivoPlugBase, hands its constructor the
// family's constants (PlugFamily: class name, plug id, built-in model
// table), implements init (create the services, fill the slots), and puts
// KIVO_PLUG_EXPORTS(FamilyClass) into one of its source files:
//
//   class MyPlug : public KivoPlugBase {
//   public:
//       MyPlug(KivoConn *conn, void *reserved) : KivoPlugBase(conn, reserved, family()) {}
//       static const PlugFamily &family();
//       int init() override;
//   };
//   KIVO_PLUG_EXPORTS(MyPlug)
#pragma once

#include <cstdint>
#include <new>

#include "absfld.h"
#include "itf_tag.h"
#include "absinfo.h"
#include "absmsg.h"
#include "abspim.h"
#include "hubkit/itf_mng.h"
#include "kivo/kivo_plug.h"
#include "kivo_plug_util.h"

// The family constants of a plug-in.
struct PlugFamily {
    const char *className;     // "Veloran(LUMO)", "Other"
    const char *plugId;        // "VeloranLumo", "Moravix": names the profile folder
    const PlugProfile *models; // built-in model table
    int modelCount;
};

// One slot per interface id: the adapter of a service object, or null. The
// plug object owns the services. The ids 171 and 181 have no interface kind
// in this system; their slots stay empty.
struct ItfSlots {
    AbsInfo *info;   // 131 device information
    AbsPim *smsSm;   // 111 SMS store on the SIM
    AbsPim *smsMe;   // 112 SMS store in the phone
    AbsMsg *smsXpt;  // 161 SMS transport
    AbsPim *pbSm;    // 113 SIM phonebook
    AbsPim *pbMe;    // 114 phone phonebook over AT commands
    AbsPim *pbMc;    // 121 phone phonebook through IrMC
    AbsPim *pim122;  // 122 record store
    AbsMsg *msg126;  // 126 message transport
    AbsMsg *msg127;  // 127 message transport
    AbsFld *fld;     // 141 the phone's folders
    void *itf171;    // 171
    AbsPim *pim115;  // 115 record store
    void *itf181;    // 181
};

class KivoPlug {
public:
    KivoPlug() : tag(ITF_TAG_PLUG) {}
    KivoPlug(const KivoPlug &) = delete;
    KivoPlug &operator=(const KivoPlug &) = delete;

    virtual int init() = 0;
    virtual int exit() = 0;
    virtual int getDevProf(AbsFile *file) = 0;
    virtual int getItf(int id, void **table) = 0;
    virtual ~KivoPlug() { ItfTag_clear(tag); }

    uint32_t tag;
};

class KivoPlugBase : public KivoPlug {
public:
    // Keeps the connection and its interface manager and chooses the model
    // profile from the identified manufacturer and model texts.
    KivoPlugBase(KivoConn *conn, void *reserved, const PlugFamily &family);
    // Releases nothing: exit destroys the services.
    ~KivoPlugBase() override;

    int exit() override;
    int getDevProf(AbsFile *file) override;
    int getItf(int id, void **table) override;

    const PlugProfile &plugProfile() const { return profile; }
    // 1 when the model profile switches the named service off.
    int hasFeature(const char *name) const { return PlugUtil_hasFeature(profile.feature, name); }

protected:
    KivoConn *conn;
    PlugProfile profile;
    ItfMng *itfMng;
    ItfSlots slots;
};

// The bodies of the exported entry points.
int KivoPlugEntry_getVer(int *out, const char **version);
int KivoPlugEntry_getProf(int *out, AbsFile *file, const PlugFamily &family);
int KivoPlugEntry_init(KivoPlugHandle plug);
int KivoPlugEntry_getDevProf(KivoPlugHandle plug, AbsFile *file);
int KivoPlugEntry_getItf(KivoPlugHandle plug, int id, void **table);
int KivoPlugEntry_exit(KivoPlugHandle plug);
void KivoPlugEntry_delete(KivoPlugHandle plug);

// Defines the eight exports of a plug-in whose plug class is PlugClass
// (constructor (KivoConn *, void *), static family()).
#define KIVO_PLUG_EXPORTS(PlugClass)                                                                   \
    extern "C" HK_EXPORT int KivoPlug_getVer(int *out, const char **version) {                      \
        return KivoPlugEntry_getVer(out, version);                                                   \
    }                                                                                                \
    extern "C" HK_EXPORT int KivoPlug_getProf(int *out, AbsFile *file) {                            \
        return KivoPlugEntry_getProf(out, file, PlugClass::family());                                \
    }                                                                                                \
    extern "C" HK_EXPORT KivoPlugHandle KivoPlug_new(KivoConn *conn, void *reserved) {              \
        if (!conn) return nullptr;                                                                   \
        KivoPlug *plug = new (std::nothrow) PlugClass(conn, reserved);                               \
        return static_cast<KivoPlugHandle>(plug);                                                    \
    }                                                                                                \
    extern "C" HK_EXPORT int KivoPlug_init(KivoPlugHandle plug) { return KivoPlugEntry_init(plug); } \
    extern "C" HK_EXPORT int KivoPlug_getDevProf(KivoPlugHandle plug, AbsFile *file) {              \
        return KivoPlugEntry_getDevProf(plug, file);                                                 \
    }                                                                                                \
    extern "C" HK_EXPORT int KivoPlug_getItf(KivoPlugHandle plug, int id, void **table) {           \
        return KivoPlugEntry_getItf(plug, id, table);                                                \
    }                                                                                                \
    extern "C" HK_EXPORT int KivoPlug_exit(KivoPlugHandle plug) { return KivoPlugEntry_exit(plug); } \
    extern "C" HK_EXPORT void KivoPlug_delete(KivoPlugHandle plug) { KivoPlugEntry_delete(plug); }
