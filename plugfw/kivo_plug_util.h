// Model profiles of a phone plug-in: the per-model record, the choice of the
// record for the identified phone (built-in table first, then the model
// sections of the plug-in profile file "KivoMngPlugs//<plug id>//plug.prof"),
// the feature switches that turn services off, and the plug-in profile text
// handed to the host.
#pragma once

#include "hubkit/abs_file.h"

struct PlugProfile {
    char manu[64];              // manufacturer
    char model[64];             // model
    char feature[256];          // feature switches, comma list ("NoSmsMe")
    const char *devProfText;    // built-in device-profile text, or null
    char devProfPath[64];       // path of a device-profile file, or empty
};

// Chooses the profile for the phone: 1 when a built-in row or a key of the
// plug-in profile file matched, 0 otherwise. model1, model2, plugId and table
// may be null.
int PlugUtil_loadModelProf(PlugProfile *profile, const char *manu, const char *model1, const char *model2,
                           const char *className, const char *plugId, const PlugProfile *table, int rows);

// 1 when name is one of the comma-separated switches of list (ignoring
// case; pieces are not trimmed), else 0.
int PlugUtil_hasFeature(const char *list, const char *name);

// Writes the plug-in profile text: [Base] with ClassName=, then [PhoneList]
// with the built-in rows ("manu.model=") and the keys of the profile file's
// PhoneList section.
void PlugUtil_writePlugProf(AbsFile *file, const char *className, const char *plugId, const PlugProfile *table,
                            int rows);

// Feature switch names.
#define PLUG_FEATURE_NO_INFO "NoInfo"
#define PLUG_FEATURE_NO_PB_SM "NoPbSm"
#define PLUG_FEATURE_NO_PB_ME "NoPbMe"
#define PLUG_FEATURE_NO_SMS_SM "NoSmsSm"
#define PLUG_FEATURE_NO_SMS_ME "NoSmsMe"
#define PLUG_FEATURE_NO_SMS_XPT "NoSmsXpt"
