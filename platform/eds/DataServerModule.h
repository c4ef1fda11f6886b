#pragma once
// The entry points of the data server's module (tarnwel-dataserver.so), which
// a program loads only when it uses the data server. The module calls the
// program's own code of the tree (the program exports its symbols), so a
// module works only with the build of the programs it was built with.

extern "C" {

// Registers the data server's object model under "Outlook.Application" and
// its lock file, as RegisterDataServerStore() does. 1 when done, 0 when it
// failed.
using TarnwelDataServerRegister = int();
int tarnwel_dataserver_register();

// Whether the bus at `address` (a D-Bus address of any transport) offers the
// data server, asked within `limit_ms` milliseconds: 1 or 0. For the
// addresses that the store choice's own check does not speak.
using TarnwelDataServerBusOffers = int(const char* address, long long limit_ms);
int tarnwel_dataserver_bus_offers(const char* address, long long limit_ms);
}
