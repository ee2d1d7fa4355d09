// emaki-make build SRC_DIR GAME_DIR [--work DIR]: a playable game folder
// from the conventional source layout, in one step. Only what is present is
// built:
//   game.cfg          -> _CONFIG.KRU
//   scripts/*.S       -> kr_scr.kru (then kr_scr2.kru, kr_scr3.kru)
//   patch/*.S         -> kr_apnd1.kru
//   pictures/*.png    -> kr_gra.kru (then kr_gra2.kru to kr_gra5.kru)
//   jpeg/*.jpg        -> kr_jpg.kru
//   music/NAME.wav    -> stream music NAME of kr_bgm.kru (NAME.loop: the loop
//                        start in sample frames, for a track that loops)
//   ogg/NAME.ogg      -> kr_ogm.kru          movies/*.mpg  -> kr_anim.kru
//   cv/               -> kr_cv.kru           se/           -> kr_se.kru
// A family with several archives spills into the next one before an
// archive passes its limit. Records, intermediate files and the packed
// pictures go to the work folder (SRC_DIR/.build by default), never beside
// the sources or into GAME_DIR; a second run builds only the outputs whose
// inputs changed, reads again only the pictures and JPEG files whose size
// or time changed, packs again only the pictures whose bytes changed,
// updates their archives in place when it can (see ArchiveUpdater), and
// removes the outputs it made earlier whose sources are gone. The outputs
// go into GAME_DIR in an order that keeps it playable wherever the build
// is stopped, one build of a game at a time (see Builder::run). Sources
// without scripts/_start.S are no game, and voices, effects and ogg/ music
// must hold Ogg Vorbis: both are failures, each bad file named. Every other
// file in the layout's folders that is not packed, and every folder or file
// at the top that is not read, gets a warning.
#pragma once

#include <cstdint>
#include <string>

#include "authoring/archive_packer.h"
#include "script/compiler/source_encoding.h"

namespace authoring {

struct BuildRequest {
  std::string source_folder;
  std::string game_folder;
  std::string work_folder;  // empty: SRC_DIR/.build
  bool force = false;       // build everything again
  compiler::SourceEncoding source_encoding = compiler::SourceEncoding::DETECT;
  // The most bytes one archive holds; tests set it small to fill
  // archives without large files.
  uint64_t archive_limit = ARCHIVE_LIMIT;
};

// Builds the game; false when something failed (each failure named on
// stderr).
bool build_game(const BuildRequest& request);

int run_build_command(int argc, char** argv);
extern const char BUILD_USAGE[];
extern const char BUILD_HELP[];

}  // namespace authoring
