#pragma once
// Asks a D-Bus message bus whether a name runs on it or can be started by
// it, over the bus's socket directly: no GLib, no bus library. Speaks the
// unix socket transports (path=, abstract=), the EXTERNAL authentication and
// the three calls it needs (Hello, NameHasOwner, ListActivatableNames).

#include <chrono>
#include <string>

namespace tarnwel {

enum class BusAnswer {
    offered,     // the name runs, or the bus can start it
    notOffered,  // the bus answered: neither
    noBus,       // no address of the list could be reached, or the bus did not answer in time
    unspoken,    // no unix address reached, and the list names a transport this check does not speak
};

// `address` is a D-Bus address list ("unix:path=/run/user/1000/bus",
// entries separated by ';', values %-escaped); the addresses are tried in
// order until one connects. Everything, connecting included, ends by
// `deadline`.
BusAnswer AskBusForName(const std::string& address, const std::string& name,
                        std::chrono::steady_clock::time_point deadline);

} // namespace tarnwel
