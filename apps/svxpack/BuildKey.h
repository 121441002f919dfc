#pragma once
// The build key of the data files (AES key and initialisation vector, both
// base64), for the release tool. It comes from a key file or from the
// environment, never from a command-line argument, where any user of the
// machine could read it.
//
// Key file: JSON {"_dataKey": "<44 base64 chars>", "_dataIV": "<24 base64
// chars>"}, the same form as the player's "HybridCryptoSettings" resource.
// Environment: SVXPACK_DATA_KEY and SVXPACK_DATA_IV.
#include <optional>
#include <string>

#include "hotupdate/DataCipher.h"

namespace SorvaBuild {

inline constexpr const char* kKeyEnv = "SVXPACK_DATA_KEY";
inline constexpr const char* kIvEnv = "SVXPACK_DATA_IV";

// From `keyFile` when it is not empty, else from the environment. None with
// *error set (never quoting the key) when neither gives a valid key.
std::optional<SorvaHybrid::DataCipherKeys> LoadBuildKey(const std::string& keyFile, std::string* error);

}  // namespace SorvaBuild
