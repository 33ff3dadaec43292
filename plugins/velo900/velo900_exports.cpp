// The eight entry points of VeloranLumo.plug.
#include "velo900_plug.h"

KIVO_PLUG_EXPORTS(Velo900Plug)
