#pragma once

#include <QString>

// libpq is loaded when the program first speaks to a server, not at start: a user
// of the database file never pays for the client library and the dozen libraries
// it brings (TLS, LDAP, Kerberos). The PQ functions the program calls are defined
// in LibPq.cpp and pass each call on to the library once it is loaded.
namespace LibPq {

// Loads the library when needed; false when it cannot be loaded.
bool available();
// Why the library could not be loaded, in the program's words (empty when it was).
QString missingReason();

} // namespace LibPq
