// A sum of member sizes that cannot wrap. Each header may claim up to
// 2^64 - 1 bytes and an archive may hold millions of members; 128 bits hold
// any such sum exactly, so the totals line shows what the headers claim.
#pragma once

#include <cstdint>
#include <string>

namespace unlha {

using ByteSum = unsigned __int128;

// In decimal digits, as std::to_string does for the smaller types.
std::string decimalText(ByteSum value);

}  // namespace unlha
