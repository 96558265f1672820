#ifndef SHA1_H
#define SHA1_H

#include <string>
#include <string_view>

// SHA-1, for the one name the client gives a connection by it (%C, the
// socket of a shared connection); nothing here is about secrecy.
namespace sha1 {

// The digest of bytes in lower-case hex, 40 digits.
std::string Hex(std::string_view bytes);

} // namespace sha1

#endif
