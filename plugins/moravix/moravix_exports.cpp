// The eight exported entry points of Moravix.plug.
#include "moravix_plug.h"

KIVO_PLUG_EXPORTS(MoravixPlug)
