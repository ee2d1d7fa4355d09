#include "present/sound.h"

#include <algorithm>
#include <cstdio>

#include "kit/frame.h"
#include "kit/kit_file_layer.h"
#include "kit/sound.h"
#include "platform/sjis.h"
#include "present/stream_player.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/media_files.h"
#include "shell/state.h"

SoundChannels g_sound;

namespace {

constexpr std::array<int, 32> kVolumeLevelTable = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  12,  14,  16,  18,  20,
                                                   23, 26, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100, 120, 150, 200, 255};
constexpr int kDefaultFadeMs = 2000;
constexpr int kShortFadeMs = 33;  // the 33 one-millisecond steps of a short fade
constexpr int kDefaultRefreshRate = 60;

// A volume word as the mixer's arithmetic uses it, 0-255.
int volume_word(int n) { return setting_within(n, SETTING_LEVEL_MAX); }

const bool sound_reset_registered = register_state_reset([] { g_sound = SoundChannels{}; });

bool stream_mode() { return g_archives.stream_music_mode == 1; }

void free_sound(int& handle) {
  if (handle != -1) kit::DeleteSoundMem(handle);
  handle = -1;
}

// Hands the sound to the mixer to ramp out and free; the handle is empty at once.
void short_fade_and_free(int& handle) {
  if (handle != -1) kit::FadeOutAndDeleteSoundMem(handle, kShortFadeMs);
  handle = -1;
}

void start_sound(int handle, int level, int play_type) {
  kit::ChangeVolumeSoundMem(level, handle);
  kit::PlaySoundMem(handle, play_type, 1);
}

// Plays a voice, effect, system or pooled sound once. One that starts while
// the master volume rises follows the rise.
void start_one_shot(int handle, int volume) {
  start_sound(handle, volume_to_level(volume), kit::DX_PLAYTYPE_BACK);
  if (g_sound.master_ramping) g_sound.ramp_followers.push_back({handle, volume});
}

// Sounds that ended drop out; when the rise is over, all of them.
void relevel_ramp_followers() {
  std::vector<RampFollower>& followers = g_sound.ramp_followers;
  std::erase_if(followers, [](const RampFollower& f) { return kit::CheckSoundMem(f.handle) != 1; });
  for (const RampFollower& f : followers) kit::ChangeVolumeSoundMem(volume_to_level(f.volume), f.handle);
  if (!g_sound.master_ramping) followers.clear();
}

// The name a sound file has in the game's sources (folder "se" and name
// "A\\B" give "se/A/B.ogg"), for reports an author can act on.
std::string source_file_name(const char* folder, const std::string& name) {
  std::string file = std::string(folder) + "/";
  for (size_t i = 0; i < name.size(); i += platform::sjis_char_length(name, i)) {
    const size_t length = platform::sjis_char_length(name, i);
    file += length == 1 && name[i] == '\\' ? std::string("/") : name.substr(i, length);
  }
  return file + ".ogg";
}

// One request for a sound by name. A file that was there but could not be
// played is kept under its name in the game's sources, so that a request
// nothing could play is reported as that damaged file, not as missing.
class SoundRequest {
 public:
  int load(const std::string& path, const std::string& source_name) {
    const int handle = kit::LoadSoundMem(path.c_str(), 3, -1);
    if (handle == -1 && unplayable_file_.empty() && !kit::last_sound_load_problem().empty()) {
      unplayable_file_ = source_name;
      problem_ = kit::last_sound_load_problem();
    }
    return handle;
  }

  // Reports the damaged file met, if any; false when there was none.
  bool report_damage(const char* kind) const {
    if (unplayable_file_.empty()) return false;
    report_script_problem(kind, unplayable_file_, " cannot be played (" + problem_ + ")");
    return true;
  }

  // A request nothing could play: damaged, or else missing.
  void report_failure(const char* kind, const std::string& name) const {
    if (!report_damage(kind)) report_script_problem(kind, name, " がない");
  }

 private:
  std::string unplayable_file_;
  std::string problem_;
};

// Voices are looked for without the file layer's own log of missing entries:
// a missing voice is reported once, by play_voice or the pool, and the "X"
// variant of a voice is often absent on purpose.
class QuietFileLog {
 public:
  QuietFileLog() : was_on_(kit::file_log_on()) { kit::set_file_log(false); }
  ~QuietFileLog() { kit::set_file_log(was_on_); }
  QuietFileLog(const QuietFileLog&) = delete;
  QuietFileLog& operator=(const QuietFileLog&) = delete;

 private:
  bool was_on_;
};

// Channels named by scripts must be 0-7; a content error otherwise.
bool loop_channel_valid(int channel) {
  if (channel >= 0 && channel < LOOP_SE_CHANNELS) return true;
  report_script_problem("SEチャンネル範囲外エラー: ", std::to_string(channel));
  return false;
}

int frames_for(int time_ms) {
  const int rate = GameState()[REFRESH_RATE] > 0 ? GameState()[REFRESH_RATE] : kDefaultRefreshRate;
  return (time_ms == 0 ? kDefaultFadeMs : time_ms) / rate;
}

int first_occurring_pattern(const std::string& name, bool switched_off_only) {
  for (int i = 0; i < 16; ++i) {
    const std::string& pattern = g_strings.voice_name_patterns[i];
    if (pattern.empty() || name.find(pattern) == std::string::npos) continue;
    if (!switched_off_only || SettingsBlock()[VOICE_SWITCHES + i] != 0) return i;
  }
  return -1;
}

int load_from_folder(SoundRequest& request, const std::string& folder, const std::string& name,
                     const char* source_folder) {
  if (folder.empty()) return -1;
  return request.load(folder + name + ".ogg", source_file_name(source_folder, name));
}

// What the engine plays system sound n for, as the author's guide lists them.
std::string system_sound_use(int n) {
  static constexpr const char* USES[] = {"a click",  "cancel", "accept or a choice taken", "the pointer onto another choice",
                                         "a screen or panel opened", "a screen closed"};
  const std::string sound = "system sound " + std::to_string(n);
  return n >= 1 && n <= static_cast<int>(std::size(USES)) ? sound + ": " + USES[n - 1] : sound;
}

int open_voice(SoundRequest& request, const std::string& name) {
  const QuietFileLog quiet;
  const std::string patched = extract_append_media_file(name);
  if (!patched.empty()) return request.load(patched, source_file_name("cv", name));
  for (int i = SOUND_FOLDER_COUNT - 1; i >= 0; --i) {
    if (i == 1 && SettingsBlock()[SKIP_SECOND_VOICE_ARCHIVE] != 0) continue;
    const int handle = load_from_folder(request, g_strings.voice_archive_folders[i], name, "cv");
    if (handle != -1) return handle;
  }
  return -1;
}

int open_se(SoundRequest& request, const std::string& name) {
  for (int i = 2; i >= 0; --i) {
    const int handle = load_from_folder(request, g_strings.se_archive_folders[i], name, "se");
    if (handle != -1) return handle;
  }
  return -1;
}

bool starting_blocked(const std::string& name) { return is_voice_muted(name) || SettingsBlock()[LOOP_SE_OFF] != 0; }

void start_loop_fade_in(int channel, int handle, int time_ms) {
  LoopSeChannel& loop = g_sound.loop[channel];
  loop.handle = handle;
  loop.volume = 0;
  const int frames = frames_for(time_ms);
  loop.step = frames ? LOOP_SE_FULL / frames : LOOP_SE_FULL;
  start_sound(handle, 0, kit::DX_PLAYTYPE_LOOP);
}

void fade_out_channel(int channel, int time_ms) {
  LoopSeChannel& loop = g_sound.loop[channel];
  if (loop.handle == -1) {
    loop.volume = 0;
    loop.step = 0;
    return;
  }
  const int frames = frames_for(time_ms);
  if (frames == 0) {
    loop.volume = 0;
    return;
  }
  loop.step = -loop.volume / frames;
  if (loop.step == 0) loop.volume = 0;
}

void stop_channel(int channel) {
  LoopSeChannel& loop = g_sound.loop[channel];
  if (loop.handle == -1) return;
  short_fade_and_free(loop.handle);
  loop.volume = 0;
  loop.step = 0;
}

// The channels an operation on channel number ch covers: 0 means all.
template <typename Fn>
void for_channels(int channel, Fn&& fn) {
  if (channel != 0) return fn(channel);
  for (int i = 0; i < LOOP_SE_CHANNELS; ++i) fn(i);
}

// The focus, and the master volume's rise after a regain.
void follow_focus() {
  const int active = kit::GetActiveFlag() ? 1 : 0;
  if (SettingsBlock()[KEEP_SOUND_INACTIVE] != 0) {
    g_sound.sound_active = 1;
  } else if (active != g_sound.sound_active) {
    g_sound.sound_active = active;
    if (!active) {
      g_sound.master_ramping = false;
      g_sound.ramp_followers.clear();
      update_sound_volumes();
    } else {
      g_sound.master_ramping = true;
      g_sound.master_ramp_start_ms = kit::GetNowCount();
      g_sound.ramp_master = 0;
    }
  }
  if (g_sound.master_ramping) {
    g_sound.ramp_master = kit::GetNowCount() - g_sound.master_ramp_start_ms;
    if (g_sound.ramp_master >= SettingsBlock()[MASTER_VOLUME]) g_sound.master_ramping = false;
    update_sound_volumes();
    relevel_ramp_followers();
  }
}

// The BGM fade; true when it runs on and this frame's other work waits.
bool run_bgm_fade() {
  if (g_sound.bgm_fade_counter == 0) return false;
  g_sound.bgm_fade_counter -= g_sound.bgm_fade_step;
  if (g_sound.bgm_fade_counter > 0) {
    kit::ChangeVolumeSoundMem(
        volume_to_level(static_cast<int>(int64_t(SettingsBlock()[BGM_VOLUME]) * g_sound.bgm_fade_counter / BGM_FADE_START)),
        g_sound.bgm);
    return true;
  }
  g_sound.bgm_fade_counter = 0;
  play_bgm(0);
  return false;
}

// A fade-out freed a channel: with no looped effect left playing, none is
// named either, so that a save made now does not start one again at its
// load. Another loop still playing keeps the name.
void forget_loop_name_when_silent() {
  const auto playing = [](const LoopSeChannel& loop) { return loop.handle != -1; };
  if (std::none_of(g_sound.loop.begin(), g_sound.loop.end(), playing)) g_strings.LoopSeName.clear();
}

void run_loop_fades() {
  for (LoopSeChannel& loop : g_sound.loop) {
    if (loop.step == 0) continue;
    loop.volume += loop.step;
    if (loop.step < 0 && loop.volume <= 0) {
      loop.step = 0;
      loop.volume = 0;
      free_sound(loop.handle);
      forget_loop_name_when_silent();
    } else if (loop.step > 0 && loop.volume >= LOOP_SE_FULL) {
      loop.step = 0;
      loop.volume = LOOP_SE_FULL;
    }
  }
}

void start_ogg_bgm(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "BGM%02d", n);
  const std::string path = extract_media_file(name, MEDIA_OGG_MUSIC);
  SoundRequest request;
  const int handle = request.load(path, source_file_name("ogg", name));
  if (handle == -1) {
    request.report_damage("BGM: ");  // a missing track was reported by the archive search
    return;
  }
  // Numbers past the table loop from the start.
  const int loop_ms = n >= 1 && n <= static_cast<int>(g_config.bgm_loop_points.size()) ? g_config.bgm_loop_points[n - 1] : 0;
  kit::SetLoopPosSoundMem(std::max(loop_ms, 0), handle);
  g_sound.bgm = handle;
  start_sound(handle, volume_to_level(volume_word(BGM_VOLUME)),
              GameState()[BGM_ONCE] ? kit::DX_PLAYTYPE_BACK : kit::DX_PLAYTYPE_LOOP);
  g_sound.bgm_fade_counter = 0;
}

}  // namespace

int master_volume() { return g_sound.master_ramping ? g_sound.ramp_master : volume_word(MASTER_VOLUME); }

int volume_to_level(int volume) {
  if (g_sound.sound_active == 0 || g_words.OverlayMode == OVERLAY_PANIC) return 0;
  const int64_t index = std::clamp<int64_t>(int64_t(volume) * master_volume() / 256 / 8, 0, 31);
  return kVolumeLevelTable[index];
}

void init_sound() {
  g_sound.voice = g_sound.se = g_sound.system_se = g_sound.bgm = -1;
  int64_t sum = 0;
  for (int i = 0; i < 5; ++i) sum += SettingsBlock()[MASTER_VOLUME + i];
  if (sum == 0)
    for (int i = 0; i < 5; ++i) SettingsBlock()[MASTER_VOLUME + i] = g_config.default_volumes[i];
  if (g_config.link_loop_se_volume) SettingsBlock()[LOOP_SE_VOLUME] = SettingsBlock()[SE_VOLUME];
  g_sound.loop.fill(LoopSeChannel{});
  g_sound.pool.fill(-1);
  GameState()[BGM_NUMBER] = 0;
  g_sound.sound_ready = 0;
  init_stream_audio();
}

bool is_voice_muted(const std::string& name) { return first_occurring_pattern(name, true) >= 0; }

int character_voice_volume(const std::string& name) {
  const int i = first_occurring_pattern(name, false);
  return i >= 0 ? g_config.voice_volume_scale[i] : 256;
}

void play_voice(const std::string& name) {
  if (is_voice_muted(name) || SettingsBlock()[VOICE_OFF] != 0) return;
  free_sound(g_sound.voice);
  if (name.empty()) return;
  SoundRequest request;
  int handle = GameState()[NAME_CHANGED] ? open_voice(request, name + "X") : -1;
  if (handle == -1) handle = open_voice(request, name);
  if (handle == -1) return request.report_failure("CV: ", name);
  g_sound.voice = handle;
  start_one_shot(handle, static_cast<int>(int64_t(volume_word(VOICE_VOLUME)) * character_voice_volume(name) / 256));
}

void stop_voice() { free_sound(g_sound.voice); }

void stop_se() { free_sound(g_sound.se); }

bool is_voice_playing() { return kit::CheckSoundMem(g_sound.voice) == 1; }

bool is_se_playing() { return kit::CheckSoundMem(g_sound.se) == 1; }

void play_se(const std::string& name) {
  if (is_voice_muted(name) || SettingsBlock()[SE_OFF] != 0) return;
  free_sound(g_sound.se);
  if (name.empty()) return;
  SoundRequest request;
  const int handle = open_se(request, name);
  if (handle == -1) return request.report_failure("SE: ", name);
  g_sound.se = handle;
  start_one_shot(handle, volume_word(SE_VOLUME));
}

void play_system_se(int n) {
  if (kit::CheckSoundMem(g_sound.system_se) == 1) return;
  free_sound(g_sound.system_se);
  char name[16];
  std::snprintf(name, sizeof name, "SSE%02d", n);
  SoundRequest request;
  {
    // The archive layer's own line would name the archive's path alone: the
    // report below names the source file and what the sound is for.
    const QuietFileLog quiet;
    g_sound.system_se = open_se(request, name);
  }
  if (g_sound.system_se != -1) return start_one_shot(g_sound.system_se, volume_word(SE_VOLUME));
  if (!request.report_damage("SE: "))
    report_script_problem("SE: ", source_file_name("se", name), " がない (" + system_sound_use(n) + ")");
}

void play_bgm(int n) {
  if (!g_sound.sound_ready) return;
  if (n == 0) {
    if (stream_mode()) {
      stop_stream_audio();
    } else if (g_sound.bgm != -1) {
      free_sound(g_sound.bgm);
      delete_temp_media_files();
    }
    GameState()[BGM_NUMBER] = 0;
    return;
  }
  if (n == GameState()[BGM_NUMBER]) return;
  if (stream_mode()) {
    stop_stream_audio();
    if (SettingsBlock()[BGM_OFF] == 0) play_bgm_by_number(n);
    GameState()[BGM_NUMBER] = n;
    return;
  }
  if (g_sound.bgm != -1) {
    free_sound(g_sound.bgm);
    delete_temp_media_files();
  }
  GameState()[BGM_NUMBER] = n;
  if (SettingsBlock()[BGM_OFF] == 0) start_ogg_bgm(n);
}

void start_bgm_fade_out(int step) {
  GameState()[BGM_NUMBER] = 0;
  if (stream_mode()) return start_stream_fade_out(step);
  if (g_sound.bgm != -1 && step != 0) {
    g_sound.bgm_fade_counter = BGM_FADE_START;
    g_sound.bgm_fade_step = step;
  }
}

void play_loop_se(const std::string& name, int channel) {
  if (!loop_channel_valid(channel) || starting_blocked(name)) return;
  if (name.empty()) {
    stop_loop_se(channel);
    g_strings.LoopSeName.clear();
    return;
  }
  LoopSeChannel& loop = g_sound.loop[channel];
  short_fade_and_free(loop.handle);
  SoundRequest request;
  const int handle = open_se(request, name);
  if (handle == -1) return request.report_failure("SE: ", name);
  g_strings.LoopSeName = name;
  loop = LoopSeChannel{handle, LOOP_SE_FULL, 0};
  const int volume = static_cast<int>(int64_t(volume_word(LOOP_SE_VOLUME)) * character_voice_volume(name) / 256);
  start_sound(handle, volume_to_level(volume), kit::DX_PLAYTYPE_LOOP);
}

void fade_in_loop_se(const std::string& name, int channel, int time_ms) {
  if (!loop_channel_valid(channel) || starting_blocked(name)) return;
  short_fade_and_free(g_sound.loop[channel].handle);
  SoundRequest request;
  const int handle = open_se(request, name);
  if (handle == -1) return request.report_failure("SE: ", name);
  g_strings.LoopSeName = name;
  start_loop_fade_in(channel, handle, time_ms);
}

void fade_out_loop_se(int channel, int time_ms) {
  if (!loop_channel_valid(channel)) return;
  for_channels(channel, [&](int ch) { fade_out_channel(ch, time_ms); });
}

void crossfade_loop_se(const std::string& name, int time_ms) {
  if (starting_blocked(name)) return;
  int& c = g_sound.crossfade_index;
  if (g_sound.loop[c].handle != -1) fade_out_channel(c, time_ms);
  c = 1 - c;
  // A sound still fading out on the incoming channel is freed.
  short_fade_and_free(g_sound.loop[c].handle);
  SoundRequest request;
  const int handle = open_se(request, name);
  if (handle == -1) return request.report_failure("SE: ", name);
  g_strings.LoopSeName = name;
  start_loop_fade_in(c, handle, time_ms);
}

void stop_loop_se(int channel) {
  if (!loop_channel_valid(channel)) return;
  for_channels(channel, stop_channel);
  g_strings.LoopSeName.clear();
}

void fade_out_se() { short_fade_and_free(g_sound.se); }

void play_pooled_sound(const std::string& name) {
  SoundRequest request;
  int handle = open_voice(request, name);
  const bool voice = handle != -1;
  if (!voice) handle = open_se(request, name);
  if (handle == -1) return request.report_failure("SE: ", name);
  auto slot = std::find(g_sound.pool.begin(), g_sound.pool.end(), -1);
  if (slot == g_sound.pool.end()) {
    slot = g_sound.pool.begin();
    free_sound(*slot);
  }
  *slot = handle;
  start_one_shot(handle, volume_word(voice ? VOICE_VOLUME : SE_VOLUME));
}

void reap_pooled_sounds() {
  for (int& handle : g_sound.pool)
    if (handle != -1 && kit::CheckSoundMem(handle) != 1) free_sound(handle);
}

void update_sound_volumes() {
  if (stream_mode()) update_stream_volume();
  else if (g_sound.bgm != -1) kit::ChangeVolumeSoundMem(volume_to_level(volume_word(BGM_VOLUME)), g_sound.bgm);
  if (g_config.link_loop_se_volume) SettingsBlock()[LOOP_SE_VOLUME] = SettingsBlock()[SE_VOLUME];
  const bool ducking = GameState()[LOOP_SE_DUCKING] != 0 && is_voice_playing();
  for (const LoopSeChannel& loop : g_sound.loop) {
    if (loop.handle == -1) continue;
    int64_t volume = volume_word(LOOP_SE_VOLUME);
    if (ducking) volume = (10 - int64_t(GameState()[LOOP_SE_DUCKING])) * volume / 10;
    kit::ChangeVolumeSoundMem(volume_to_level(static_cast<int>(volume * loop.volume / LOOP_SE_FULL)), loop.handle);
  }
}

void sound_frame_update() {
  if (!g_sound.sound_ready) return;
  follow_focus();
  if (run_bgm_fade()) return;
  run_loop_fades();
  update_sound_volumes();
  reap_pooled_sounds();
  refill_stream_audio();
}
