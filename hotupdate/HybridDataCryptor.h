#pragma once
// Encrypts or decrypts a buffer with the build's fixed data-file key, on a
// pool thread; the final block of an encryption is finished on the main
// thread. Optionally checks the MD5 text of the result.
#include <optional>
#include <string>

#include "hotupdate/DataCipher.h"
#include "hotupdate/HybridDataReader.h"

namespace SorvaHybrid {

class HybridDataCryptor : public HybridDataOperator {
 public:
  HybridDataCryptor(bool isEncrypt, DataBuffer source, std::string resultHash, int retryCount, float timeout,
                    bool checkInput);
  bool IsEncrypt() const { return _isEncrypt; }
  const DataBuffer& Source() const { return _source; }
  const DataBuffer& Result() const { return _result; }
  DataBuffer TakeResult() { return std::move(_result); }
  std::string LogTag() const override { return "HybridDataCryptor"; }

  // The same transformation at once on the calling thread; no hash check.
  void SynchronousOperation();

  // The key and vector: from the built-in resource "HybridCryptoSettings"
  // ({"_dataKey": base64, "_dataIV": base64}) on first use, unless set here
  // (the player's configuration, tests). None when neither is valid.
  static void SetKeys(const DataCipherKeys& keys);
  static bool SetKeys(std::string_view keyBase64, std::string_view ivBase64);
  static std::optional<DataCipherKeys> Keys();

 protected:
  Platform::Routine OperationAction() override;
  void DoCheckInput() override;

 private:
  bool _isEncrypt;
  DataBuffer _source;
  DataBuffer _result;
  std::string _resultHash;
};

}  // namespace SorvaHybrid
