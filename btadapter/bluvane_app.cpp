// The library's application object: starts the library when it is loaded
// and shuts it down when it is unloaded.
#include "bluvane_lib.h"

namespace {

class BluvaneApp {
public:
    BluvaneApp() { BluvaneLib_init(); }
    ~BluvaneApp() { BluvaneLib_exit(); }
};

BluvaneApp theApp;

}  // namespace
