// The first base of every service object of a plug-in: its turn on the one
// phone link. The item registers with the connection's interface manager,
// which calls back activate and deactivate; every operation that the host
// reaches calls exec first and stops on a negative answer.
#pragma once

#include "hubkit/itf_mng.h"

class ItfMngItem {
public:
    // Registers with the manager; without one regId is -1.
    explicit ItfMngItem(ItfMng *mng);
    ItfMngItem(const ItfMngItem &) = delete;
    ItfMngItem &operator=(const ItfMngItem &) = delete;

    // Makes the phone link ready for this service. Default: sets active.
    virtual int activate();
    // Gives the phone link up. Default: clears active.
    virtual int deactivate();
    // Unregisters (when registered with an id of 0 or more).
    virtual ~ItfMngItem();

    // Asks the manager for the link: 0, or the manager's negative answer.
    int exec();

    ItfMng *itfMngHandle() const { return itfMng; }
    int registrationId() const { return regId; }
    bool isActive() const { return active != 0; }

    // The callbacks handed to the manager; item is the registered ItfMngItem.
    static int activateCb(void *item);
    static int deactivateCb(void *item);

protected:
    ItfMng *itfMng;
    int regId;
    int active;
};
