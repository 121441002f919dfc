// svxpack: makes a release of the downloadable game data (package folder and
// content-delivery tree) from metadata images, code modules and the
// initial-scene contents. See apps/svxpack/MakeRelease.h for what it writes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/svxpack/BuildKey.h"
#include "apps/svxpack/MakeRelease.h"

namespace fs = std::filesystem;

namespace {

// The files of <dir>/<sub> in name order; a missing subfolder gives none.
std::vector<std::string> FilesOf(const fs::path& dir, const char* sub) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / sub, ec))
    if (e.is_regular_file(ec)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "svxpack - make a release of the hot-update data.\n"
      "Packs metadata images and code modules into the plain blob, writes the manifest and the\n"
      "blob encrypted under the build key, a BSDIFF40 patch (made by bsdiff) from each previous\n"
      "release and the patch list, then the package folder and/or the content-delivery tree."};
  app.set_version_flag("--tool-version", "svxpack 1");
  SorvaBuild::ReleaseInputs in;
  std::string inputDir, keyFile;
  std::vector<std::string> meta, modules, bundle, previous;
  app.add_option("--hybrid-id", in.hybridID, "the game build's HybridID (content-delivery folder name)")->required();
  app.add_option("--data-version", in.version,
                 "version number written into the manifest; greater than that of every --previous release")
      ->required();
  app.add_option("--input", inputDir,
                 "input folder: meta/ (metadata images), modules/ (code modules) and bundle/ (initial-scene\n"
                 "bundle contents), each taken in file-name order")
      ->check(CLI::ExistingDirectory);
  app.add_option("--meta", meta, "a metadata image, after those of --input (repeatable)");
  app.add_option("--module", modules, "a code module, after those of --input (repeatable)");
  app.add_option("--bundle", bundle,
                 "initial-scene bundle content (repeatable): a scene JSON becomes a scene, any other file an\n"
                 "asset named after it; a single .svxbundle file is copied as it is");
  app.add_option("--previous", previous,
                 "an earlier release (package folder or content-delivery folder) to patch from (repeatable)");
  app.add_option("--package-out", in.packageDir, "package folder to write: __svxm, __svxh, hybrid_initial.svxbundle");
  app.add_option("--cdn-out", in.cdnDir,
                 "content-delivery base folder to write: android/<HybridID>/{m,h,patch/__list,patch/<hash>}, tester");
  app.add_option("--key-file", keyFile,
                 "JSON file {\"_dataKey\": base64 32 bytes, \"_dataIV\": base64 16 bytes}; without it the key is\n"
                 "read from the environment variables SVXPACK_DATA_KEY and SVXPACK_DATA_IV");
  app.footer(
      "The build key is never taken from the command line, where other users of the machine could read it.\n"
      "Every --module must be a code module the player can load (a shared object for this machine that\n"
      "exports the registration function) and every --meta a metadata image; anything else is refused\n"
      "before a file is written.\n"
      "Exit status: 0 release written, 1 the release could not be made, 2 bad options or no build key.\n"
      "Example:\n"
      "  svxpack --hybrid-id sample_hybrid --data-version 2 --input build/v2 --previous out/v1/package \\\n"
      "          --key-file build.key --package-out out/v2/package --cdn-out out/cdn");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;  // --help and --tool-version exit 0
  }

  if (!inputDir.empty()) {
    auto add = [&](std::vector<std::string>& into, const char* sub, const std::vector<std::string>& extra) {
      into = FilesOf(inputDir, sub);
      into.insert(into.end(), extra.begin(), extra.end());
    };
    add(in.metaImages, "meta", meta);
    add(in.codeModules, "modules", modules);
    add(in.bundleFiles, "bundle", bundle);
  } else {
    in.metaImages = meta;
    in.codeModules = modules;
    in.bundleFiles = bundle;
  }

  std::string error;
  auto key = SorvaBuild::LoadBuildKey(keyFile, &error);
  if (!key) {
    std::fprintf(stderr, "svxpack: %s\n", error.c_str());
    return 2;
  }
  auto outcome = SorvaBuild::MakeRelease(in, previous, *key);
  if (!outcome.success) {
    std::fprintf(stderr, "svxpack: %s\n", outcome.error.c_str());
    return 1;
  }
  const auto& r = outcome.release;
  std::printf("svxpack: %s version %d: %zu metadata image(s), %zu code module(s); blob %d bytes, stored %d bytes (%s)\n",
              in.hybridID.c_str(), in.version, in.metaImages.size(), in.codeModules.size(), r.lengthIn,
              r.lengthOut, r.hashOut.c_str());
  for (const auto& from : r.patchedFrom) std::printf("svxpack: patch from %s\n", from.c_str());
  if (!in.packageDir.empty()) std::printf("svxpack: package folder %s\n", in.packageDir.c_str());
  if (!in.cdnDir.empty()) std::printf("svxpack: content-delivery tree %s\n", in.cdnDir.c_str());
  return 0;
}
