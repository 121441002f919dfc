#pragma once
// Makes one release of the game's downloadable data, the build-side half of
// the hot update:
//  - the plain blob: every metadata image, then every code module, back to
//    back; the manifest lists their ranges (MetaItems, then DataItems);
//  - the manifest (MS-NRBF object stream) and the blob, each in stored form
//    (encrypted under the build key);
//  - for each previous release a BSDIFF40 patch from its plain blob to the
//    new one (made by Debian's bsdiff), stored encrypted, and the patch list;
//  - the package folder: "__svxm", "__svxh" and "hybrid_initial.svxbundle";
//  - the content-delivery tree, read by clients as
//      <base>/android/<HybridID>/m              stored manifest
//      <base>/android/<HybridID>/h              stored blob
//      <base>/android/<HybridID>/patch/__list   patch list ("@-@" fields)
//      <base>/android/<HybridID>/patch/<old HashOut>  stored patch
//      <base>/tester                            speed-probe file
//    where <base> is the folder given as cdnDir.
// Every file is written whole (temporary file, fsync, rename), the manifest
// last, so a server reading the tree while a release is made never sees a
// manifest naming a blob that is not there yet.
//
// Nothing throws; failures come back as an outcome with a message that names
// the file and the reason.
#include <cstdint>
#include <string>
#include <vector>

#include "hotupdate/DataCipher.h"

namespace SorvaBuild {

struct ReleaseInputs {
  std::string hybridID;                  // the game build's HybridID: the content-delivery folder name
  int32_t version = 1;                   // the data set's version number (the manifest's Version)
  std::vector<std::string> metaImages;   // files: ahead-of-time metadata images, in load order
  std::vector<std::string> codeModules;  // files: code modules, in load order
  // The initial-scene bundle: one ready ".svxbundle" file, copied as it is,
  // or files packed into a new bundle: a JSON scene ({"name":..., "objects":
  // [...]}) becomes a scene of that name, anything else an asset named after
  // its file. Empty: the package folder gets no bundle.
  std::vector<std::string> bundleFiles;
  std::string packageDir;  // package folder to write; empty: none
  std::string cdnDir;      // content-delivery base folder to write; empty: none
  // Refuse, before anything is written, a code module the player could not
  // load (not a shared object for this machine, or without the registration
  // function) and a metadata image that is not one: every client would stop
  // at code loading until a fixed release came. Off only for tests that pack
  // arbitrary bytes.
  bool checkContents = true;
};

// What a release consists of, as the outcome reports it.
struct ReleaseSummary {
  int32_t version = 0;    // the manifest's Version
  int32_t lengthIn = 0;   // plain blob
  std::string hashIn;
  int32_t lengthOut = 0;  // stored blob
  std::string hashOut;
  std::vector<std::string> patchedFrom;  // HashOut of each previous release that got a patch
};

struct ReleaseOutcome {
  bool success = false;
  std::string error;  // on failure: what went wrong, naming the file
  ReleaseSummary release;
};

// `previous`: folders of earlier releases as this tool wrote them, either a
// package folder ("__svxm", "__svxh") or a content-delivery base folder
// (android/<HybridID>/m and h). Each must decrypt under `key`, its blob must
// match its manifest, and its version must be lower than the new one's; a
// previous release identical to the new one gets no patch.
ReleaseOutcome MakeRelease(const ReleaseInputs& inputs, const std::vector<std::string>& previous,
                           const SorvaHybrid::DataCipherKeys& key);

// A release as read back from one of those folders, checked against its own
// manifest; for tests and for the previous releases above.
struct ReadRelease {
  bool success = false;
  std::string error;
  std::vector<uint8_t> storedManifest, plainManifest, storedBlob, plainBlob;
  ReleaseSummary release;
};
ReadRelease ReadReleaseFolder(const std::string& dir, const std::string& hybridID,
                              const SorvaHybrid::DataCipherKeys& key);

}  // namespace SorvaBuild
